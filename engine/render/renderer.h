#pragma once
// The renderer: draws the world's scene every frame from its main camera (see Camera::main).
//
// One frame (render(), called by the world after its updates):
//  1. the scene at render scale into an offscreen target (straight into the window at full
//     scale without multisampling): star sky, opaque meshes (instanced, a level of detail per
//     size on screen, culled to the view), trails, particles, flares
//  2. post: bloom at quarter and eighth resolution when on, merged into one glow (on a
//     software rasteriser the eighth alone); then the pass that scales an offscreen scene up
//     to the window, and the glow added over the tiles of the window that have any (32
//     pixels, 64 with the eighth alone; the rest would add zeros)
//  3. overlays in window pixels, in their order (systems added to the world after the
//     renderer draw after that, in their own render calls: the UI)
// present(), called by the running loop once the world's frame is over, then writes every
// capture requested during the frame (updates, end-of-frame routines) and shows the picture.
//
// Lighting: the brightest enabled directional light is the sun (Lambert plus a little
// specular), plus the ambient colour, plus up to eight point lights nearest the camera.
// No shadows are drawn. Worlds (meshes with a surface, see MeshRenderer) have their ground
// made on first draw and kept while the renderer lives; their sunlit colours stay under the
// bloom threshold, and a world with air glows along its sunlit limb.
//
// The renderer provides itself to the world (world.service<Renderer>()) and, unless the world
// already has one, a RenderSettings service. GL stays inside this module: this header
// needs none.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render_settings.h"

namespace eng {

class Window;
class TrailRenderer;
class ParticleSystem;

struct RendererConfig {
    std::string contentRoot;  // textures are read below it
    Vec3 ambient{0.06f, 0.065f, 0.08f};
};

// What the last frame cost, for tests, the bench and budgets.
struct RenderStats {
    int internalWidth = 0;  // size of the scene target (window size x render scale)
    int internalHeight = 0;
    int triangles = 0;  // every triangle submitted: meshes, trails, particles, flares
    int meshTriangles = 0;
    int trailTriangles = 0;
    int meshesDrawn = 0;  // mesh renderers that passed culling
    int meshesCulled = 0;
    int particles = 0;
    int drawCalls = 0;
    // Post-effect pixels written, in full-window-sized passes (the glow's tiles not counted).
    float postPasses = 0.0f;
    bool bloom = false;
    int worlds = 0;    // meshes drawn with a made surface
    int surfaces = 0;  // made surfaces the renderer keeps (one per distinct description)
};

class Renderer : public System {
public:
    // The window's context must be current. The renderer adds itself to the world's systems.
    Renderer(World& world, Window& window, RendererConfig config = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False when the GL could not set up the renderer (logged); it then draws black frames.
    bool ok() const;

    // The world's frames draw through this, unless drawing by the world is off.
    void render() override;
    // Draws the frame now, whether or not the world's frames do.
    void draw_frame();
    // Off: the world's frames draw nothing (a rewind playing frames again, which stays a
    // member of the world's systems as the stage's snapshots hold them). On by default.
    void set_drawn_by_world(bool on) { drawnByWorld_ = on; }
    // Writes the captures requested during this frame and swaps the window's buffers.
    void present();

    // Saves this frame's finished picture (with overlays and UI) as a PNG file when the frame
    // is presented, making missing folders. Failures are logged.
    void request_capture(std::string path);

    // A drawing pass after the scene and its post effects, in window pixels (width, height),
    // with the window's framebuffer bound, depth test off and blending on. Lower order draws
    // first. Returns an id for remove_overlay.
    int add_overlay(std::function<void(int width, int height)> draw, int order = 0);
    void remove_overlay(int id);

    // The window's drawable size in pixels: the screen the game sees.
    int screen_width() const;
    int screen_height() const;

    // The enabled camera with the highest depth, or none.
    Camera* main_camera() const;
    RenderSettings& settings();
    const RenderStats& stats() const;
    World& world() const;
    Window& window() const;

    // Whether the passes take their forms for a rasteriser that draws on the CPU (coarser
    // trails, a glow of one level, the meshes flushed to its threads before the trails are
    // built). The renderer decides from the GL's name when it is made (see
    // is_software_renderer); a test switches it to see either form.
    void set_software_forms(bool on);

    // Waits until the GL has finished drawing everything asked so far (for timing).
    void finish() const;

    // Reads back the finished picture (RGBA, rows bottom-up) of the window's framebuffer.
    bool read_pixels(std::vector<unsigned char>& rgba, int& width, int& height) const;

    // Called by the drawable components (see detail::track_render).
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    bool drawnByWorld_ = true;
    std::unique_ptr<Impl> impl_;
};

// Whether a GL_RENDERER string names a rasteriser that draws on the CPU (Mesa's llvmpipe and
// softpipe, SwiftShader). The renderer then draws coarser trails and a glow of one level
// instead of two, whatever the settings say; the settings themselves keep their values.
bool is_software_renderer(const char* glRenderer);

// Saves the next frame as a PNG when a renderer runs; a headless world has nothing to
// capture and logs that it skipped the shot.
void request_screen_capture(World& world, std::string path);

}  // namespace eng
