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
#include "engine/runtime/frame_loop.h"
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
        begin_replay();
}

// The stage goes back to where the replay starts (StageHistory) and its frames up to the one
// asked for play again from there (replay_slice), as they did the first time: the same
// lengths, the same input, no drawing and no sound.
void FrameRunner::begin_replay() {
    StageHistory& history = engine_.stage_history();
    if (!history.take_replay(replay_))
        return;
    replayActive_ = true;
    replayBegan_ = replayShown_ = Clock::now();
    if (inSlices_)
        set_display_frames_per_frame(1);  // every refresh a slice; the presenter sets it again
    if (quiet_)
        quiet_(true);
    World& world = engine_.world();
#ifdef ORBIT_HAVE_AUDIO
    Mixer* mixer = engine_.mixer();
    // What plays now belongs to a moment that will not have been.
    if (mixer && !replay_.fromStart)
        mixer->stop_all();
#endif
    history.put_back(world, replay_);
    // Nothing of the replay is the player's input of now.
    replayJournal_ = world.service<InputJournal>();
    world.provide<InputJournal>(nullptr);
#ifdef ORBIT_HAVE_AUDIO
    replayVolume_ = mixer ? mixer->master_volume() : 1.0f;
    if (mixer)
        mixer->set_master_volume(0.0f);
#endif
    std::string error;
    replayLoaded_ = !replay_.fromStart || engine_.load_scene(history.start_scene(), error);
    if (!replayLoaded_)
        log("{}", error);
    replayNext_ = replay_.from;
}

bool FrameRunner::replay_slice(Clock::time_point until) {
    if (!replayActive_)
        return false;
    StageHistory& history = engine_.stage_history();
    World& world = engine_.world();
    bool stopped = false;
    while (replayLoaded_ && replayNext_ < replay_.to) {
        const long frame = replayNext_;
        {
            stage_memory::Scope stage;
            world.input().begin_frame();
            replay_.input.apply(frame, world);
        }
        engine_.frame(history.frame_seconds(frame));
        history.replayed_to(++replayNext_);
        // A stop signal ends the run at the end of a whole frame: this one.
        if (stop_signal() != 0) {
            stopped = true;
            break;
        }
        if (Clock::now() >= until)
            break;
    }
    if (!replayLoaded_ || stopped || replayNext_ >= replay_.to) {
        land_replay();
        return false;
    }
    show_progress();
    return true;
}

// The replay is over: play goes on from the frame it reached (the one asked for, unless a stop
// signal ended it sooner).
void FrameRunner::land_replay() {
    StageHistory& history = engine_.stage_history();
    World& world = engine_.world();
    replay_.to = replayNext_;
    history.end_replay(world, replay_, replayLoaded_);
    world.provide<InputJournal>(std::exchange(replayJournal_, nullptr));
#ifdef ORBIT_HAVE_AUDIO
    // Sounds of the last moments before the frame go on, heard again.
    if (Mixer* mixer = engine_.mixer(); mixer && mixer->master_volume() == 0.0f)
        mixer->set_master_volume(replayVolume_);
#endif
    replayActive_ = false;
    {
        stage_memory::Outside outside;  // the replay's input is forgotten with it
        replay_ = {};
    }
    if (quiet_)
        quiet_(false);
    releaseAll_ = true;
}

void FrameRunner::show_progress() {
    if (!progress_)
        return;
    const Clock::time_point now = Clock::now();
    // Shown once the replay has taken a few frames' time, then ten times a second.
    if (now - replayBegan_ < std::chrono::milliseconds(50) ||
        (replayShown_ != replayBegan_ && now - replayShown_ < std::chrono::milliseconds(100)))
        return;
    replayShown_ = now;
    progress_(replayNext_ - replay_.from, replay_.to - replay_.from);
}

void FrameRunner::finish_replay() {
    while (replay_slice(Clock::now() + slice_)) {
    }
}

void FrameRunner::step(bool last) {
    finish_replay();  // one left in slices by run_frame() lands before the next frame
    play_frame();
    finish_replay();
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
    const Clock::time_point began = Clock::now();
    const Application& app = engine_.world().app();
    auto ended = [&] {
        return app.quitRequested || stop_signal() != 0 ||
               (runFrames_ >= 0 && frame_ - runFirst_ >= runFrames_);
    };
    // A replay in slices goes on first, whatever else has ended: the stage lands before the
    // run ends.
    const bool replayed = replayActive_;
    if (replayed || !ended()) {
        if (!replayed)
            play_frame();
        if (inSlices_) {
            // The frame that asked for a replay counts against its first slice.
            if (replay_slice(began + slice_))
                return true;  // the rest next time; the picture stays as it was
        } else {
            finish_replay();
        }
        // Whether this frame is the last is known only once it has played (the game may quit
        // in it, a signal may arrive during it), so the presenter is asked after it.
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
