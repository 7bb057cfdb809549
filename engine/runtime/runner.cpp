#include "engine/runtime/runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/input/recorder.h"
#include "engine/input/script.h"
#ifdef ORBIT_HAVE_AUDIO
#include "engine/audio/audio.h"
#endif

namespace eng {

namespace {
// Written by the signal handler, read between frames: a lock-free atomic is safe for both.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int signal) {
    g_stopSignal.store(signal, std::memory_order_relaxed);
}
}  // namespace

FrameRunner::FrameRunner(Engine& engine) : engine_(engine) {
    set_frame_time(1.0f / 60.0f);
}

void FrameRunner::set_frame_time(float seconds) {
    clock_ = [seconds] { return seconds; };
}

// The shortest frame a record keeps: a script's frame time is above 0.
constexpr float kMinRecordedFrameTime = 1e-6f;

void FrameRunner::play_frame() {
    World& world = engine_.world();
    StageHistory& history = engine_.stage_history();
    const bool journaling = recorder_ || history.keeping();
    world.provide<InputJournal>(journaling ? &journal_ : nullptr);
    world.provide<InputRecorder>(recorder_);  // what the game shows while a record is written
    journal_.clear();
    // The first frame after a replay: what the stage held then, the player does not hold now.
    // Let go of as the frame's input begins, before any of its own events (a tap in this
    // frame, the clicks that waited while the replay played), so none of those is lost. Kept
    // with the stage as the frame's first event (a later replay passes here too), never in a
    // record: a replay of the record rewinds by itself.
    const bool releaseAll = std::exchange(releaseAll_, false);
    if (releaseAll)
        world.input().release_all_at_next_frame();
    {
        // The input lands in the stage's state (and may call into the stage: a pause).
        stage_memory::Scope stage;
        if (input_)
            input_(world);
        else
            world.input().begin_frame();
        if (script_)
            script_->apply(frame_, world);
    }
    float seconds = clock_();
    if (script_ && script_->has_frame_times())
        seconds = script_->frame_time(frame_, seconds);
    if (recorder_) {
        // As the world would take it, and as a script line can say it.
        seconds = std::isfinite(seconds)
                      ? std::clamp(seconds, kMinRecordedFrameTime, Time::kMaxFrameTime)
                      : kMinRecordedFrameTime;
        recorder_->frame(frame_, journal_.events(), seconds);
    }
    const long loads = history.loads();
    engine_.frame(seconds);
    history.add_frame(journal_.events(), seconds, static_cast<double>(world.time().time()), loads,
                      releaseAll);
    history.frame_done(Engine::live_engines() == 1);
    ++frame_;
    if (history.replay_requested())
        play_replay();
}

// The stage goes back to where the replay starts (StageHistory) and its frames up to the one
// asked for play again here, as they did the first time: the same lengths, the same input, no
// drawing and no sound.
void FrameRunner::play_replay() {
    StageHistory& history = engine_.stage_history();
    StageHistory::Replay replay;
    if (!history.take_replay(replay))
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    Clock::time_point shown = began;
    auto progress = [&](long done, long total) {
        if (!progress_)
            return;
        const Clock::time_point now = Clock::now();
        // Shown once the replay has taken a few frames' time, then ten times a second.
        if (now - began < std::chrono::milliseconds(50) ||
            (shown != began && now - shown < std::chrono::milliseconds(100)))
            return;
        shown = now;
        progress_(done, total);
    };
    if (quiet_)
        quiet_(true);
    World& world = engine_.world();
#ifdef ORBIT_HAVE_AUDIO
    Mixer* mixer = engine_.mixer();
    // What plays now belongs to a moment that will not have been.
    if (mixer && !replay.fromStart)
        mixer->stop_all();
#endif
    history.put_back(world, replay);
    // Nothing of the replay is the player's input of now.
    InputJournal* journal = world.service<InputJournal>();
    world.provide<InputJournal>(nullptr);
#ifdef ORBIT_HAVE_AUDIO
    const float volume = mixer ? mixer->master_volume() : 1.0f;
    if (mixer)
        mixer->set_master_volume(0.0f);
#endif
    std::string error;
    const bool ok = !replay.fromStart || engine_.load_scene(history.start_scene(), error);
    if (ok) {
        progress(0, replay.to - replay.from);
        for (long frame = replay.from; frame < replay.to; ++frame) {
            {
                stage_memory::Scope stage;
                world.input().begin_frame();
                replay.input.apply(frame, world);
            }
            engine_.frame(history.frame_seconds(frame));
            history.replayed_to(frame + 1);
            progress(frame + 1 - replay.from, replay.to - replay.from);
        }
    } else {
        log("{}", error);
    }
    history.end_replay(world, replay, ok);
    world.provide<InputJournal>(journal);
#ifdef ORBIT_HAVE_AUDIO
    // Sounds of the last moments before the frame go on, heard again.
    if (mixer && mixer->master_volume() == 0.0f)
        mixer->set_master_volume(volume);
#endif
    if (quiet_)
        quiet_(false);
    releaseAll_ = true;
}

void FrameRunner::step(bool last) {
    play_frame();
    if (present_)
        present_(last);
}

long FrameRunner::run(long frames) {
    const long first = frame_;
    begin_run(frames);
    while (run_frame()) {
    }
    return frame_ - first;
}

void FrameRunner::begin_run(long frames) {
    runFirst_ = frame_;
    runFrames_ = frames;
    running_ = true;
}

bool FrameRunner::run_frame() {
    if (!running_)
        return false;
    const Application& app = engine_.world().app();
    auto ended = [&] {
        return app.quitRequested || stop_signal() != 0 ||
               (runFrames_ >= 0 && frame_ - runFirst_ >= runFrames_);
    };
    if (!ended()) {
        // Whether this frame is the last is known only once it has played (the game may quit
        // in it, a signal may arrive during it), so the presenter is asked after it.
        play_frame();
        if (present_)
            present_(ended());
    }
    if (!ended())
        return true;
    running_ = false;
    engine_.application_quit();
    return false;
}

void install_stop_signals() {
    // SDL installs its own SIGINT/SIGTERM handlers (turning them into a quit event that a
    // headless run never reads) unless told not to; it also leaves handlers it finds alone.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() {
    return g_stopSignal.load(std::memory_order_relaxed);
}

void set_stop_signal(int signal) {
    g_stopSignal.store(signal, std::memory_order_relaxed);
}

std::string find_content_root(const std::string& explicitRoot) {
    if (!explicitRoot.empty())
        return explicitRoot;
    if (const char* env = std::getenv("ORBIT_CONTENT_DIR"); env && *env)
        return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (!ec) {
        const fs::path dir = exe.parent_path();
        for (const fs::path& candidate : {dir.parent_path() / "share" / "orbit-sandbox" / "content",
                                          dir / "content", dir.parent_path() / "content"})
            if (fs::is_regular_file(candidate / "build.json", ec))
                return candidate.string();
    }
    return ORBIT_SOURCE_CONTENT_DIR;
}

}  // namespace eng
