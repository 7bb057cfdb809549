// The shipped sandbox stage, rendered: its planets are lit from the sun's side; the game
// renders it offscreen for --screenshot with no display, and refuses plainly without it.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/render/offscreen.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;
using eng::Vec3;

TEST(SandboxPicture, PlanetsAreLitFromTheSunsSide) {
    test::HeadlessEngine headless;
    headless.load("sandbox");
    eng::World& world = headless.world();
    std::string error;
    auto window = test::open_offscreen_window(640, 360, error);
    ASSERT_TRUE(window) << error;
    // The engine keeps the pipeline's settings for headless runs too; the renderer uses them.
    eng::RenderSettings* settings = world.service<eng::RenderSettings>();
    ASSERT_NE(settings, nullptr);
    headless.frames(1);  // the scene's options panel applies the stored render scale first
    settings->renderScale = 0.75f;
    {
        eng::Renderer renderer(world, *window, {test::content_root()});
        EXPECT_EQ(&renderer.settings(), settings);
        // Past the stage's one-second fade-in.
        for (int i = 0; i < 70; ++i)
            headless.frames(1);
        EXPECT_EQ(renderer.stats().internalWidth, 480);
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        ASSERT_TRUE(renderer.read_pixels(px, w, h));
        auto pixel = [&](const Vec3& s) {
            const int x = std::clamp(static_cast<int>(s.x), 0, w - 1),
                      y = std::clamp(static_cast<int>(s.y), 0, h - 1);
            const unsigned char* p = &px[static_cast<size_t>((y * w + x) * 4)];
            return test::Rgb{p[0], p[1], p[2]};
        };
        eng::Camera* camera = eng::Camera::main(world);
        ASSERT_NE(camera, nullptr) << "the stage has a camera";
        eng::Light* sun = world.find("Sun")->get_component<eng::Light>();
        const Vec3 towardSun = -sun->game_object().forward();
        for (const char* name : {"Planets/Aqua", "Planets/Ember"}) {
            eng::GameObject* planet = world.find(name);
            const float radius = planet->get_component<eng::MeshRenderer>()->meshScale.x * 0.5f;
            const Vec3 centre = planet->position();
            const Vec3 toCamera = glm::normalize(camera->game_object().position() - centre);
            // Two points the camera sees, one on the sun's side and one turned away from it.
            const Vec3 lit = centre + radius * 0.9f * glm::normalize(towardSun + toCamera);
            const Vec3 dark = centre + radius * 0.9f * glm::normalize(-towardSun + toCamera * 1.5f);
            ASSERT_GT(glm::dot(dark - centre, toCamera), 0.0f);
            const test::Rgb l = pixel(camera->world_to_screen_point(lit));
            const test::Rgb d = pixel(camera->world_to_screen_point(dark));
            EXPECT_GT(l.sum(), 250) << name;
            EXPECT_GT(l.sum(), 3 * d.sum()) << name << ": lit " << l.sum() << ", dark " << d.sum();
        }
        EXPECT_GE(renderer.stats().meshesDrawn, 4);
    }
}

int run_game(const std::string& args, std::string* output = nullptr) {
    const fs::path log = fs::temp_directory_path() / "orbit_render_runner.log";
    // No window system at all: the game must say so, or render offscreen when asked.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
        std::string(ORBIT_SANDBOX_EXE) + " " + args + " >" + log.string() + " 2>&1";
    const int status = std::system(command.c_str());
    if (output) {
        std::ifstream in(log);
        output->assign(std::istreambuf_iterator<char>(in), {});
    }
    return WEXITSTATUS(status);
}

TEST(SandboxPicture, TheGameWritesAScreenshotWithoutADisplay) {
    const fs::path shot = fs::temp_directory_path() / "orbit_render_runner" / "shot.png";
    fs::remove_all(shot.parent_path());
    std::string out;
    ASSERT_EQ(
        run_game("--scene sandbox --frames 120 --size 640x360 --screenshot " + shot.string(), &out),
        0)
        << out;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(shot.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << out;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // The blue planet on the left half, the orange one on the right.
    int blue = 0, orange = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = png + (y * w + x) * 4;
            if (x < w / 2 && p[2] > 120 && p[2] > p[0] + 40)
                ++blue;
            if (x > w / 2 && p[0] > 120 && p[0] > p[2] + 60)
                ++orange;
        }
    EXPECT_GT(blue, 300);
    EXPECT_GT(orange, 100);
    stbi_image_free(png);
    fs::remove_all(shot.parent_path());
}

TEST(SandboxPicture, WithoutADisplayOrScreenshotTheGameSaysSo) {
    std::string out;
    EXPECT_NE(run_game("--scene sandbox --frames 5", &out), 0);
    EXPECT_NE(out.find("no display found: run with --headless, or --screenshot FILE.png"),
              std::string::npos)
        << out;
}

}  // namespace
