#pragma once
// Plays an engine's frames: the one loop behind the headless run, the windowed run, the scene
// tests and the benchmarks.
//
// One frame (step()):
//  1. the input source begins the frame's input: by default InputState::begin_frame, which
//     ends last frame's key edges and finished touches; a window pumps its events instead
//  2. the input script, if any, adds its events for this frame
//  3. the engine plays one frame of the frame clock's length (or of the script's frame times,
//     when it carries them); the recorder, if any, writes the frame's input and length, and a
//     stage that keeps its input (see StageHistory) keeps them too
//  4. a replay the stage asked for during the frame (a rewind) begins: the stage history puts
//     the stage back where it starts (a snapshot, or the stage's start), and its kept frames up
//     to the one asked for play again, quietly, each with its input and length, in slices: a
//     slice plays frames until kReplaySlice of the thread's time is spent, then how far the
//     replay has come may be shown (the replay hooks). step() plays the slices one after
//     another until the replay lands; so does run_frame() unless told to play one slice a call
//     (set_replay_in_slices: a browser's frame loop, which must get the thread back every
//     display frame). Nobody's input is read while a replay plays: what the player does
//     meanwhile waits in the platform's queue and is read by the first frame after it lands
//  5. the presenter, if any, draws it (knowing whether this is the run's last frame), once the
//     frame's replay, if any, has landed
//
// run() plays frames until its count is reached, the game asks to quit, or a stop signal
// (SIGINT, SIGTERM) arrives: always at the end of a whole frame, after which the game is told
// the application quits. A caller may rely on the last frame being presented as the last. A
// stop signal during a replay ends it at the end of the replayed frame in play: the stage lands
// there, as a rewind to that frame would have left it.

#include <chrono>
#include <functional>

#include "engine/input/script.h"
#include "engine/runtime/engine.h"

namespace eng {

class InputRecorder;

// Frames a run plays that nobody can stop by hand (headless, offscreen) unless told otherwise:
// one minute of game at 60 frames a second.
constexpr long kDefaultRunFrames = 3600;

// What a slice of a replay may spend playing frames again before the thread goes back to its
// frame loop: at 60 display refreshes a second (16.7 ms each) this leaves the browser about
// 4 ms of each refresh for its own work (compositing, input, the rewind's progress drawn ten
// times a second); a slice ends after the frame that passes it (a frame at the body limit
// takes about a millisecond natively, a few in a browser).
constexpr std::chrono::microseconds kReplaySlice{12000};

class FrameRunner {
public:
    explicit FrameRunner(Engine& engine);

    // Scripted input, applied after each frame's input begins; none by default. Not owned.
    void set_script(InputScript* script) { script_ = script; }
    // What begins each frame's input in place of InputState::begin_frame (a window's events).
    void set_input_source(std::function<void(World&)> begin) { input_ = std::move(begin); }
    // The real length of each frame, asked before it plays; a fixed 1/60 s by default.
    void set_frame_clock(std::function<float()> clock) { clock_ = std::move(clock); }
    void set_frame_time(float seconds);
    // Called after each frame has played; `last` is true for the last frame of a run().
    void set_presenter(std::function<void(bool last)> present) { present_ = std::move(present); }
    // Writes every frame's input and length into a record file; none by default. Not owned.
    // While recording, a frame's length is kept within what a script line may say.
    void set_recorder(InputRecorder* recorder) { recorder_ = recorder; }
    // While a stage is played again from its start: quiet(true) before its first frame and
    // quiet(false) after its last (a window stops drawing), and progress(done, total) between
    // slices about ten times a second once it has taken more than a few frames' time.
    void set_replay_hooks(std::function<void(bool quiet)> quiet,
                          std::function<void(long done, long total)> progress) {
        quiet_ = std::move(quiet);
        progress_ = std::move(progress);
    }

    // run_frame() plays one slice of a replay a call (see above) instead of the whole replay.
    void set_replay_in_slices(bool on) { inSlices_ = on; }
    // The time a slice plays frames for; kReplaySlice by default, 0 for one frame a slice.
    void set_replay_slice(std::chrono::microseconds slice) { slice_ = slice; }
    // A replay has begun and not landed yet (between run_frame() calls in slices).
    bool replaying() const { return replayActive_; }
    // Plays what is left of a replay in slices now, until it lands (the page going hidden,
    // which gets no more frames, before the game goes to the background).
    void finish_replay();

    // Plays one frame, and a replay it asks for whole; `last` tells the presenter it is the
    // final one.
    void step(bool last = false);
    // Plays until `frames` frames have run (a negative count: no limit), the game asks to quit
    // or a stop signal arrives; then tells the game the application quits. Returns the number
    // of frames played.
    long run(long frames);
    // The same run a frame at a time, for a platform whose frame loop calls back into the game
    // (a browser's): begin_run(frames), then run_frame() once a frame until it returns false
    // (the run has ended and the game has been told the application quits). With replays in
    // slices, a call while a replay plays plays its next slice, and the run's frames wait.
    void begin_run(long frames);
    bool run_frame();

    // Frames played so far, which is also the next frame's number for the input script.
    long frame() const { return frame_; }

private:
    using Clock = std::chrono::steady_clock;

    void play_frame();
    void begin_replay();
    // Plays replayed frames until `until` has passed (at least one) or the replay is done, and
    // lands it when it is; true while more is left.
    bool replay_slice(Clock::time_point until);
    void land_replay();
    void show_progress();

    Engine& engine_;
    InputScript* script_ = nullptr;
    InputRecorder* recorder_ = nullptr;
    InputJournal journal_;
    bool releaseAll_ = false;
    std::function<void(bool)> quiet_;
    std::function<void(long, long)> progress_;
    std::function<void(World&)> input_;
    std::function<float()> clock_;
    std::function<void(bool)> present_;
    // The replay in play: what it plays, the frame it plays next, and what it put aside.
    StageHistory::Replay replay_;
    bool replayActive_ = false;
    bool replayLoaded_ = false;
    long replayNext_ = 0;
    InputJournal* replayJournal_ = nullptr;
    float replayVolume_ = 1.0f;
    Clock::time_point replayBegan_;
    Clock::time_point replayShown_;
    bool inSlices_ = false;
    std::chrono::microseconds slice_ = kReplaySlice;
    long frame_ = 0;
    long runFirst_ = 0;
    long runFrames_ = -1;
    bool running_ = false;
};

// Makes SIGINT and SIGTERM end a run at the end of its current frame instead of killing the
// process, and keeps the platform libraries from taking those signals for themselves. Call
// once at start-up, before any engine is made.
void install_stop_signals();
// The stop signal that arrived (SIGINT or SIGTERM), 0 while none has.
int stop_signal();
// As if `signal` had arrived (for tests), or 0 to forget one.
void set_stop_signal(int signal);

// The content folder: `explicitRoot` if given, else $ORBIT_CONTENT_DIR, else the one installed
// beside the executable (../share/orbit-sandbox/content, or content/ next to it or one folder
// up, holding build.json), else the source tree's the build was made from.
std::string find_content_root(const std::string& explicitRoot = "");

}  // namespace eng
