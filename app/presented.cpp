#include "app/presented.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "app/page.h"
#include "app/play.h"
#include "engine/core/log.h"
#include "engine/input/sdl_input.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/runtime/frame_loop.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame pacing (eng::Application::pacing): the display's own rate by vsync where the window has
// it, else by sleeping to the refresh rate; a slower target frame rate (half the display's) by
// sleeping to it with vsync off.
class Pacer {
public:
    explicit Pacer(eng::Window& window) : window_(window) {}

    void wait(const eng::Application& app, Clock::time_point frameStart) {
        const eng::Application::Pacing pacing = app.pacing();
        if (eng::frame_loop_paces_itself()) {
            // Every display refresh, or every other one for a slower target.
            const double display =
                static_cast<double>(app.refreshNumerator) / std::max(app.refreshDenominator, 1);
            const double every = pacing.vsync || pacing.sleepRate <= 0.0
                                     ? 1.0
                                     : std::round(display / pacing.sleepRate);
            eng::set_display_frames_per_frame(static_cast<int>(std::max(every, 1.0)));
            return;
        }
        if (pacing.vsync != lastVsync_ || firstWait_) {
            window_.set_swap_interval(pacing.vsync ? -1 : 0);
            lastVsync_ = pacing.vsync;
            firstWait_ = false;
        }
        // Offscreen swaps never wait, and a window may refuse vsync: then sleep to the rate.
        const bool swapWaits = pacing.vsync && window_.swap_interval() != 0 && !window_.offscreen();
        const double rate = swapWaits ? 0.0 : pacing.sleepRate;
        if (rate <= 0.0)
            return;
        // Sleep most of the way, then wait out the last millisecond.
        const auto until = frameStart + std::chrono::duration<double>(1.0 / rate);
        const auto sleepUntil = until - std::chrono::milliseconds(1);
        if (Clock::now() < sleepUntil)
            std::this_thread::sleep_until(sleepUntil);
        while (Clock::now() < until) {
        }
    }

private:
    eng::Window& window_;
    bool lastVsync_ = true;
    bool firstWait_ = true;
};

// How far a rewind has come, over the window: a label of a UI in a world of its own, made
// before the stage loads, so that nothing of the stage being played again changes for it.
class ReplayProgress {
public:
    ReplayProgress() {
        eng::GameObject* root = world_.create_object("Rewind_Progress");
        root->add_component<eng::Canvas>();
        eng::GameObject* backdrop = world_.create_object("Backdrop", root);
        backdrop->add_component<eng::RectTransform>()->sizeDelta = {420.0f, 64.0f};
        backdrop->add_component<eng::Image>()->color = {0.0f, 0.0f, 0.0f, 0.6f};
        eng::GameObject* label = world_.create_object("Label", root);
        label->add_component<eng::RectTransform>()->sizeDelta = {420.0f, 64.0f};
        text_ = label->add_component<eng::Text>();
        text_->fontSize = 30;
        text_->alignment = eng::TextAnchor::MiddleCenter;
    }
    ~ReplayProgress() { ui_.shutdown_graphics(); }
    ReplayProgress(const ReplayProgress&) = delete;
    ReplayProgress& operator=(const ReplayProgress&) = delete;

    // Its glyphs are baked and its GL objects made now, by a first drawing that the first
    // frame draws over: made at the first rewind's first picture, they held the page's thread
    // for a tenth of a second or more in a browser.
    bool init(const char* glslVersion, const eng::InputState& screen) {
        ready_ = ui_.init_graphics(glslVersion, false);
        if (ready_) {
            set(100, 100);
            draw(screen);
            hide();
        }
        return ready_;
    }
    void set(long done, long total) {
        const long percent = total > 0 ? done * 100 / total : 100;
        text_->text = "Rewinding... " + std::to_string(percent) + " %";
        shown_ = true;
    }
    void hide() { shown_ = false; }
    // A renderer overlay: draws the label while a rewind plays, on a screen of the game's size.
    void draw(const eng::InputState& screen) {
        if (!shown_ || !ready_)
            return;
        world_.input().screen_width = screen.screen_width;
        world_.input().screen_height = screen.screen_height;
        ui_.draw();
    }

private:
    eng::World world_;
    eng::UiSystem ui_{world_};
    eng::Text* text_ = nullptr;
    bool ready_ = false;
    bool shown_ = false;
};

}  // namespace

int run_presented(eng::Engine& engine, const std::string& scene, eng::InputScript& script,
                  eng::InputRecorder& recorder, const RunOptions& options) {
    eng::WindowConfig config;
    config.width = options.width;
    config.height = options.height;
    config.fullscreen = options.fullscreen;
    config.allowOffscreen = !options.screenshot.empty();
    page_window_config(config);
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
    eng::RendererConfig renderConfig;
    renderConfig.contentRoot = engine.content().root();
    eng::Renderer renderer(world, *window, renderConfig);
    if (!renderer.ok())
        return 1;
    // The UI draws over the finished scene, as the renderer's overlay.
    eng::UiSystem* ui = world.service<eng::UiSystem>();
    if (ui) {
        if (ui->init_graphics(window->glsl_version(), /*drawOnRender=*/false))
            renderer.add_overlay([ui](int, int) { ui->draw(); }, 100);
        else
            eng::log("UI: drawing is off in this run");
    }
    eng::Application& app = world.app();
    window->refresh_rate(app.refreshNumerator, app.refreshDenominator);
    ReplayProgress progress;
    if (progress.init(window->glsl_version(), world.input()))
        renderer.add_overlay([&](int, int) { progress.draw(world.input()); }, 200);

    eng::SdlInput input(window->id());
    eng::FrameRunner runner(engine);
    page_attach(engine, input, *window, runner);
    Pacer pacer(*window);
    bool shownCursor = true;
    Clock::time_point frameStart = Clock::now();
    bool firstFrame = true;

    runner.set_script(&script);
    if (recorder.is_open())
        runner.set_recorder(&recorder);
    // A stage played forward again (a rewind) is not drawn frame by frame; ten times a
    // second the window shows the stage as it is then, under how far the rewind has come.
    // Where the platform's loop must get the thread back every display frame (a browser), the
    // replay plays a slice a frame, and the picture stays as it was between those shown.
    runner.set_replay_in_slices(eng::frame_loop_paces_itself());
    runner.set_replay_hooks(
        [&](bool quiet) {
            renderer.set_drawn_by_world(!quiet);
            if (!quiet) {
                progress.hide();
                frameStart = Clock::now();  // the replay's time is no frame's time
            }
        },
        [&](long done, long total) {
            progress.set(done, total);
            renderer.draw_frame();
            renderer.present();
        });
    runner.set_input_source([&](eng::World& w) { input.pump(w); });
    // Real time since the last frame began; the first frame counts one display interval.
    runner.set_frame_clock([&] {
        const Clock::time_point now = Clock::now();
        const double dt = firstFrame ? 1.0 / std::max(app.refreshNumerator, 1)
                                     : std::chrono::duration<double>(now - frameStart).count();
        firstFrame = false;
        frameStart = now;
        return static_cast<float>(dt);
    });
    runner.set_presenter([&](bool last) {
        if (last && !options.screenshot.empty())
            renderer.request_capture(options.screenshot);
        renderer.present();
        if (app.cursorVisible != shownCursor) {
            window->set_cursor_visible(app.cursorVisible);
            shownCursor = app.cursorVisible;
        }
        if (!last)
            pacer.wait(app, frameStart);
    });
    // Offscreen nobody can close the window: like a headless run, stop after a minute of game
    // unless --frames says otherwise.
    const long frames = options.frames.value_or(window->offscreen() ? eng::kDefaultRunFrames : -1);
    if (!start_scene(engine, scene))
        return 1;
    runner.begin_run(frames);
    int exitCode = 0;
    // In a browser this returns at once and never comes back here: the frames and the end run
    // from the page's frame loop, with this function's locals kept.
    eng::run_frame_loop([&] { return runner.run_frame(); },
                        [&] {
                            // The record's last line, here where a browser's run ends too.
                            recorder.finish();
                            exitCode = finish_scene(engine, options.dump);
                            if (ui)
                                ui->shutdown_graphics();
                            page_ended();
                        });
    return exitCode;
}
