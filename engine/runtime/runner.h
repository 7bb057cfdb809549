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
//  4. a replay the stage asked for during the frame (a rewind) plays, quietly: the stage history
//     puts the stage back where it starts (a snapshot, or the stage's start) and its kept
//     frames up to the one asked for play again here, each with its input and length
//  5. the presenter, if any, draws it (knowing whether this is the run's last frame)
//
// run() plays frames until its count is reached, the game asks to quit, or a stop signal
// (SIGINT, SIGTERM) arrives: always at the end of a whole frame, after which the game is told
// the application quits. A caller may rely on the last frame being presented as the last.

#include <functional>

#include "engine/input/script.h"
#include "engine/runtime/engine.h"

namespace eng {

class InputRecorder;

// Frames a run plays that nobody can stop by hand (headless, offscreen) unless told otherwise:
// one minute of game at 60 frames a second.
constexpr long kDefaultRunFrames = 3600;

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
    // quiet(false) after its last (a window stops drawing), and progress(done, total) about
    // ten times a second once it has taken more than a few frames' time.
    void set_replay_hooks(std::function<void(bool quiet)> quiet,
                          std::function<void(long done, long total)> progress) {
        quiet_ = std::move(quiet);
        progress_ = std::move(progress);
    }

    // Plays one frame; `last` tells the presenter it is the final one.
    void step(bool last = false);
    // Plays until `frames` frames have run (a negative count: no limit), the game asks to quit
    // or a stop signal arrives; then tells the game the application quits. Returns the number
    // of frames played.
    long run(long frames);
    // The same run a frame at a time, for a platform whose frame loop calls back into the game
    // (a browser's): begin_run(frames), then run_frame() once a frame until it returns false
    // (the run has ended and the game has been told the application quits).
    void begin_run(long frames);
    bool run_frame();

    // Frames played so far, which is also the next frame's number for the input script.
    long frame() const { return frame_; }

private:
    void play_frame();
    void play_replay();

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
