#include "app/presented.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/input/script.h"
#include "engine/input/sdl_input.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/runtime/dump.h"
#if __has_include("engine/ui/ui_system.h")
#include "engine/ui/ui_system.h"
#define ORBIT_PRESENTED_UI 1
#endif

namespace {

double seconds_now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Frame pacing: a positive target frame rate is kept by sleeping with vsync off; -1 means the
// display's rate, by vsync where the window has it, else by sleeping to the refresh rate.
class Pacer {
public:
    explicit Pacer(eng::Window& window) : window_(window) {}

    void wait(const eng::Application& app, double frameStart) {
        const int target = app.targetFrameRate;
        if (target != lastTarget_) {
            window_.set_swap_interval(target > 0 ? 0 : -1);
            lastTarget_ = target;
        }
        double rate = 0.0;
        if (target > 0)
            rate = static_cast<double>(target);
        else if (window_.swap_interval() == 0 || window_.offscreen())  // offscreen swaps never wait
            rate = static_cast<double>(app.refreshNumerator) / std::max(app.refreshDenominator, 1);
        if (rate <= 0.0)
            return;
        const double until = frameStart + 1.0 / rate;
        for (double now = seconds_now(); now < until; now = seconds_now()) {
            const double left = until - now;
            if (left > 0.002)
                SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
        }
    }

private:
    eng::Window& window_;
    int lastTarget_ = -2;
};

void apply_cursor(const eng::Application& app, bool& shownCursor) {
    if (app.cursorVisible != shownCursor) {
        SDL_ShowCursor(app.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
        shownCursor = app.cursorVisible;
    }
}

}  // namespace

int run_presented(eng::Engine& engine, const RunOptions& options) {
    eng::WindowConfig config;
    config.width = options.width;
    config.height = options.height;
    config.fullscreen = options.fullscreen;
    config.allowOffscreen = !options.screenshot.empty();
    std::string error;
    eng::Window::Error kind = eng::Window::Error::None;
    std::unique_ptr<eng::Window> window = eng::Window::open(config, error, &kind);
    if (!window) {
        if (kind == eng::Window::Error::NoDisplay)
            std::fputs(
                "orbit_sandbox: no display found: run with --headless, or --screenshot FILE.png "
                "to render offscreen\n",
                stderr);
        else
            std::fprintf(stderr, "orbit_sandbox: %s\n", error.c_str());
        return 2;
    }

    eng::World& world = engine.world();
    eng::InputScript script;
    if (!options.inputScript.empty() && !script.load(options.inputScript, error)) {
        eng::log("{}", error);
        return 2;
    }

    int exitCode = 0;
    {
        eng::RendererConfig renderConfig;
        renderConfig.contentRoot = engine.content().root();
        eng::Renderer renderer(world, *window, renderConfig);
        if (!renderer.ok())
            return 1;
#ifdef ORBIT_PRESENTED_UI
        // The UI draws over the finished scene, as the renderer's overlay.
        eng::UiSystem* ui = world.service<eng::UiSystem>();
        if (ui) {
            if (ui->init_graphics(window->glsl_version(), /*drawOnRender=*/false))
                renderer.add_overlay([ui](int, int) { ui->draw(); }, 100);
            else
                eng::log("UI: drawing is off in this run");
        }
#endif
        eng::Application& app = world.app();
        window->refresh_rate(app.refreshNumerator, app.refreshDenominator);

        if (!engine.load_scene(options.scene.empty() ? "0" : options.scene, error)) {
            eng::log("{}", error);
            exitCode = 1;
        } else {
            eng::SdlInput input(window->id());
            Pacer pacer(*window);
            bool shownCursor = true;
            // Offscreen nobody can close the window: like a headless run, stop after a minute
            // of game unless --frames says otherwise.
            const long frames = options.frames.value_or(window->offscreen() ? 3600 : -1);
            double last = seconds_now();
            for (long frame = 0; frames < 0 || frame < frames; ++frame) {
                const double start = seconds_now();
                input.pump(world);
                script.apply(frame, world);
                // Real time since the last frame; the first frame counts one display interval.
                const double dt =
                    frame == 0 ? 1.0 / std::max(app.refreshNumerator, 1) : start - last;
                last = start;
                engine.frame(static_cast<float>(dt));
                const bool lastFrame = app.quitRequested || (frames >= 0 && frame + 1 >= frames);
                if (lastFrame && !options.screenshot.empty())
                    renderer.request_capture(options.screenshot);
                renderer.present();
                apply_cursor(app, shownCursor);
                if (lastFrame)
                    break;
                pacer.wait(app, start);
            }
            engine.application_quit();
            if (!options.dump.empty() && !eng::write_dump(world, options.dump, error)) {
                eng::log("{}", error);
                exitCode = 1;
            }
        }
#ifdef ORBIT_PRESENTED_UI
        if (ui)
            ui->shutdown_graphics();
#endif
    }
    return exitCode;
}
