// The public renderer: its life in the world, the drawables joining and leaving its lists,
// the order of a frame's passes (scene target, mesh pass, sprite passes, post, overlays) and
// the overlays. The passes themselves live in the files named in private/renderer_impl.h.

#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/beside.h"
#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/render/private/renderer_impl.h"
#include "engine/render/window.h"

namespace eng {

namespace detail {

template <class T>
void track_render(T& component, bool active) {
    Renderer* r = component.world().template service<Renderer>();
    if (!r)
        return;
    World& world = component.world();
    AllocateBeside beside(&world);  // the lists are the world's
    DrawLists& lists = r->impl().lists();
    auto& list = [&]() -> RenderList<T>& {
        if constexpr (std::is_same_v<T, Camera>)
            return lists.cameras;
        if constexpr (std::is_same_v<T, MeshRenderer>)
            return lists.meshes;
        if constexpr (std::is_same_v<T, Light>)
            return lists.lights;
        if constexpr (std::is_same_v<T, TrailRenderer>)
            return lists.trails;
        if constexpr (std::is_same_v<T, ParticleSystem>)
            return lists.particles;
        if constexpr (std::is_same_v<T, LensFlare>)
            return lists.flares;
        if constexpr (std::is_same_v<T, PostVolume>)
            return lists.volumes;
        if constexpr (std::is_same_v<T, LineRenderer>)
            return lists.lines;
    }();
    if (active)
        list.add(component);
    else
        list.remove(component);
}

template void track_render<Camera>(Camera&, bool);
template void track_render<MeshRenderer>(MeshRenderer&, bool);
template void track_render<Light>(Light&, bool);
template void track_render<TrailRenderer>(TrailRenderer&, bool);
template void track_render<ParticleSystem>(ParticleSystem&, bool);
template void track_render<LensFlare>(LensFlare&, bool);
template void track_render<PostVolume>(PostVolume&, bool);
template void track_render<LineRenderer>(LineRenderer&, bool);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer(World& world, Window& window, RendererConfig config)
    : impl_(std::make_unique<Impl>(world, window, std::move(config))) {
    if (!world.service<RenderSettings>()) {
        world.provide<RenderSettings>(&impl_->ownSettings);
        impl_->providesSettings = true;
    }
    impl_->ok = impl_->init();
    if (!impl_->ok)
        log("render: the renderer could not start; the screen stays black");
    // The world's lists of systems and services, and its lists of what is drawn, grow beside
    // it (in the stage's memory for an engine's world).
    AllocateBeside beside(&world);
    world.provide<Renderer>(this);
    world.add_system(this);
    impl_->track_existing();
}

Renderer::~Renderer() {
    impl_->window.make_current();
    World& world = impl_->world;
    world.remove_system(this);
    world.provide<Renderer>(nullptr);
    if (impl_->providesSettings)
        world.provide<RenderSettings>(nullptr);
    impl_->untrack_all();
    impl_->destroy_gl();
}

bool Renderer::ok() const {
    return impl_->ok;
}

void Renderer::render() {
    if (drawnByWorld_)
        draw_frame();
}

void Renderer::draw_frame() {
    stage_memory::Outside outside;  // what the renderer makes outlives any stage
    Impl& m = *impl_;
    m.window.make_current();
    m.stats = {};
    const int windowWidth = m.window.drawable_width();
    const int windowHeight = m.window.drawable_height();
    if (!m.ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    RenderSettings& settings = m.settings();
    const float scale = settings.effective_render_scale();
    const int w =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(windowWidth) * scale)));
    const int h =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(windowHeight) * scale)));
    int samples = settings.effective_samples();
    samples = std::min(samples, std::max(1, m.maxSamples));
    if (samples > 1 && !m.multisample.matches(w, h, samples)) {
        if (!m.multisample.create(w, h, true, samples))
            samples = 1;
    }
    // At the window's size and without multisampling the scene is drawn straight into the
    // window: copying it there would be a whole window-sized pass.
    const bool direct = m.windowDepth && samples == 1 && w == windowWidth && h == windowHeight;
    if (!direct && !m.scene.matches(w, h, 1))
        m.scene.create(w, h, true);
    m.stats.internalWidth = w;
    m.stats.internalHeight = h;

    glBindFramebuffer(GL_FRAMEBUFFER, direct ? 0 : (samples > 1 ? m.multisample.fbo : m.scene.fbo));
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    Camera* camera = m.main_camera();
    // A camera that lost its place (NaN from a bad value upstream) shows an empty sky.
    if (camera && !(is_finite(camera->game_object().position()) &&
                    is_finite(camera->game_object().rotation())))
        camera = nullptr;
    const Vec4 background = camera ? camera->backgroundColor : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const PostVolume* volume =
        m.lists().volumes.items.empty() ? nullptr : m.lists().volumes.items.front();
    bool bloom = false;
    if (camera) {
        bloom = settings.bloom && volume && volume->bloomActive && volume->bloomIntensity > 0.0f;
        // Sunlit worlds stay a little under the bloom threshold, so bloom never washes them out.
        const float threshold =
            bloom && std::isfinite(volume->bloomThreshold) ? volume->bloomThreshold : 1.0f;
        const float ceiling = std::clamp(threshold * 0.95f, 0.45f, 0.85f);
        m.setup_view(*camera, w, h);
        m.draw_sky(*camera, scale);
        m.draw_meshes(ceiling);
        // A software rasteriser's threads start on queued work only when it is flushed: given
        // the meshes now, they draw them while this thread builds the trails.
        if (m.software)
            glFlush();
        m.draw_trails(scale);
        m.draw_lines(scale);
        m.draw_particles();
        m.draw_flares(w, h);
    }
    if (samples > 1)
        m.resolve_multisample(w, h);
    m.run_post(bloom, volume, direct, windowWidth, windowHeight);
    m.stats.bloom = bloom;
    m.stats.triangles += m.stats.meshTriangles;
    m.stats.postPasses /= static_cast<float>(windowWidth) * static_cast<float>(windowHeight);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // An overlay may remove itself while drawing: walk a copy of the order.
    const auto overlays = m.overlays;
    for (const Impl::Overlay& o : overlays) {
        o.draw(windowWidth, windowHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::present() {
    stage_memory::Outside outside;
    impl_->write_captures();
    impl_->window.swap();
}

int Renderer::add_overlay(std::function<void(int, int)> draw, int order) {
    Impl& m = *impl_;
    const int id = m.nextOverlay++;
    m.overlays.push_back({id, order, std::move(draw)});
    std::stable_sort(
        m.overlays.begin(), m.overlays.end(),
        [](const Impl::Overlay& a, const Impl::Overlay& b) { return a.order < b.order; });
    return id;
}

void Renderer::remove_overlay(int id) {
    std::erase_if(impl_->overlays, [id](const Impl::Overlay& o) { return o.id == id; });
}

int Renderer::screen_width() const {
    return impl_->window.drawable_width();
}
int Renderer::screen_height() const {
    return impl_->window.drawable_height();
}
RenderSettings& Renderer::settings() {
    return impl_->settings();
}
const RenderStats& Renderer::stats() const {
    return impl_->stats;
}
World& Renderer::world() const {
    return impl_->world;
}
Window& Renderer::window() const {
    return impl_->window;
}
Camera* Renderer::main_camera() const {
    return impl_->main_camera();
}

void Renderer::set_software_forms(bool on) {
    impl_->software = on;
}

void Renderer::finish() const {
    glFinish();
}

}  // namespace eng
