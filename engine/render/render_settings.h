#pragma once
// The render pipeline's settings: one per world, read and written by game code in presented and
// headless runs alike (headless runs keep the values without drawing anything). The renderer
// reads them every frame, so a change shows in the next picture. The engine provides one as a
// world service (world.service<RenderSettings>()); a renderer on a bare world brings its own.
//
// Game code with no world at hand (a static settings class) reaches the settings in use through
// current_render_settings(): the engine publishes its own when it is made and withdraws them
// when it goes, so the answer is the latest engine's settings, or none while no engine lives.

#include <algorithm>
#include <cmath>

namespace eng {

class World;

struct RenderSettings {
    // Fraction of the window's size the scene is drawn at, then scaled up to the window.
    // Values are clamped to [0.5, 1] when used; a non-finite value counts as 1.
    float renderScale = 1.0f;
    // Bloom is drawn only when this is on and the scene's post volume has bloom active.
    bool bloom = true;
    // Multisample anti-aliasing of the scene: 1 (off), 2, 4 or 8 samples (clamped to what the
    // GL offers). Costly on a software rasteriser, hence off by default.
    int antiAliasing = 1;
    // Kept for the game to read and set; this renderer draws no shadows, so they have no
    // effect on the picture.
    float shadowDistance = 50.0f;
    bool mainLightShadows = true;
    // False when no picture is ever made of this world (the executable's headless run). The
    // drawables then skip the work only a picture needs: trails record no points, particles
    // keep their count and ages but neither move nor draw directions, and game code may leave
    // out effects that feed only the picture. What game code can see of them stays the same:
    // a particle system stops at the same frame, a trail keeps its fields.
    bool drawn = true;

    float effective_render_scale() const {
        return std::isfinite(renderScale) ? std::clamp(renderScale, 0.5f, 1.0f) : 1.0f;
    }
    // 1, 2, 4 or 8.
    int effective_samples() const {
        return antiAliasing >= 8 ? 8 : antiAliasing >= 4 ? 4 : antiAliasing >= 2 ? 2 : 1;
    }
};

// Whether anything of `world` is ever drawn: true unless its settings say otherwise.
bool world_is_drawn(const World& world);

namespace detail {
inline RenderSettings* currentRenderSettings = nullptr;
}
inline RenderSettings* current_render_settings() {
    return detail::currentRenderSettings;
}
inline void set_current_render_settings(RenderSettings* settings) {
    detail::currentRenderSettings = settings;
}

}  // namespace eng
