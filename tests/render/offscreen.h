#pragma once
// Offscreen rendering for the render tests: an SDL offscreen window (Mesa's EGL, no display
// needed), a bare world and a renderer, with helpers to build a small scene and read pixels.

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    int sum() const { return r + g + b; }
};

// An SDL offscreen window of the given size without vsync; none, with the reason in `error`,
// when it cannot be opened.
inline std::unique_ptr<eng::Window> open_offscreen_window(int width, int height, std::string& error,
                                                          bool gles = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    eng::WindowConfig config;
    config.width = width;
    config.height = height;
    config.forceOffscreen = true;
    config.vsync = false;
    config.preferGLES = gles;
    return eng::Window::open(config, error);
}

class Offscreen {
public:
    explicit Offscreen(int width = 320, int height = 180, bool gles = false) {
        std::string error;
        window_ = open_offscreen_window(width, height, error, gles);
        if (!window_) {
            ADD_FAILURE() << "cannot open an offscreen window: " << error;
            return;
        }
        world_ = std::make_unique<eng::World>();
        renderer_ = std::make_unique<eng::Renderer>(*world_, *window_);
        EXPECT_TRUE(renderer_->ok());
    }
    ~Offscreen() {
        renderer_.reset();  // GL goes while the context is still there
        world_.reset();
        window_.reset();
    }

    bool ready() const { return renderer_ != nullptr; }
    // Drops the renderer and makes a new one on the same world and window.
    void replace_renderer() {
        renderer_.reset();
        renderer_ = std::make_unique<eng::Renderer>(*world_, *window_);
    }
    eng::World& world() { return *world_; }
    eng::Renderer& renderer() { return *renderer_; }
    eng::Window& window() { return *window_; }

    // A camera at `position` looking along +Z (or the given direction).
    eng::Camera* camera(const eng::Vec3& position, const eng::Vec3& forward = {0, 0, 1},
                        float fov = 60.0f) {
        eng::GameObject* o = world_->create_object("Camera");
        o->set_position(position);
        o->look_along(forward);
        eng::Camera* c = o->add_component<eng::Camera>();
        c->fieldOfView = fov;
        c->starfield = false;  // keeps pictures free of stars unless a test wants them
        c->backgroundColor = {0, 0, 0, 1};
        return c;
    }
    eng::Light* sun(const eng::Vec3& direction, float intensity = 1.0f) {
        eng::GameObject* o = world_->create_object("Sun");
        o->look_along(direction);
        eng::Light* l = o->add_component<eng::Light>();
        l->type = eng::LightType::Directional;
        l->intensity = intensity;
        return l;
    }
    eng::PostVolume* bloom(float threshold = 0.8f, float intensity = 1.0f) {
        eng::PostVolume* v = world_->create_object("Post")->add_component<eng::PostVolume>();
        v->bloomThreshold = threshold;
        v->bloomIntensity = intensity;
        return v;
    }
    eng::MeshRenderer* body(eng::MeshShape shape, const eng::Vec3& position, float size,
                            const eng::Vec4& color = {1, 1, 1, 1}) {
        eng::GameObject* o = world_->create_object("Body");
        o->set_position(position);
        o->set_local_scale(eng::Vec3(size));
        eng::MeshRenderer* m = o->add_component<eng::MeshRenderer>();
        m->mesh = shape;
        m->color = color;
        return m;
    }

    // One world frame (which renders), a read-back of the picture, then the end of the frame
    // as the running loop does it (captures written, buffers swapped).
    void frame(float dt = 1.0f / 60.0f) {
        world_->frame(dt);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer_->read_pixels(pixels_, w, h));
        width_ = w;
        height_ = h;
        renderer_->present();
    }
    // Pixel at (x, y) from the bottom-left, as the game's screen points count.
    Rgb pixel(int x, int y) const {
        x = std::clamp(x, 0, width_ - 1);
        y = std::clamp(y, 0, height_ - 1);
        const unsigned char* p = &pixels_[static_cast<size_t>((y * width_ + x) * 4)];
        return {p[0], p[1], p[2]};
    }
    Rgb pixel_at(const eng::Vec3& screenPoint) const {
        return pixel(static_cast<int>(screenPoint.x), static_cast<int>(screenPoint.y));
    }
    // With ORBIT_TEST_PICTURES=DIR in the environment, keeps the last picture as DIR/name.png
    // for a person to look at.
    void save(const std::string& name) const {
        const char* dir = std::getenv("ORBIT_TEST_PICTURES");
        if (!dir || !*dir || pixels_.empty())
            return;
        stbi_flip_vertically_on_write(1);
        stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), width_, height_, 4,
                       pixels_.data(), width_ * 4);
        stbi_flip_vertically_on_write(0);
    }
    const std::vector<unsigned char>& pixels() const { return pixels_; }
    // Pixels whose colour differs by more than `tolerance` in some channel from another picture.
    int count_differences(const std::vector<unsigned char>& other, int tolerance = 8) const {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels_.size() && i + 3 < other.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(pixels_[i + c]) - int(other[i + c])) > tolerance) {
                    ++n;
                    break;
                }
        return n;
    }
    // Sum of the channels over a rectangle (bottom-left origin).
    long brightness(int x0, int y0, int x1, int y1) const {
        long total = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                total += pixel(x, y).sum();
        return total;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::unique_ptr<eng::Window> window_;
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<eng::Renderer> renderer_;
    std::vector<unsigned char> pixels_;
    int width_ = 0, height_ = 0;
};

}  // namespace test
