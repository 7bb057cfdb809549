#pragma once
// What it takes to play a stage again from its start, exactly, and so to take it back in time:
// the engine is deterministic, so the stage's start state and its input since then give every
// later frame again.
//
// At every scene load (Engine::load_scene) the history notes the stage's start state: the scene
// name, the random generator's state, the world's clocks and input, and the game's own
// process-wide state (its statics, through the hooks the game sets). When the stage asks for it
// (keep_input(), from a component that wakes with the scene) the frame runner adds every frame
// that follows: its input changes and its length. Then replay_to(M) can be asked for: at the end
// of the frame the runner loads the stage again, puts the start state back and plays the kept
// frames 0 to M-1 with no drawing and no sound; play goes on from frame M, with the frames after
// it forgotten. The first frame after a replay lets go of every held finger and key: whatever
// the stage held at frame M, the player is not holding it now.
//
// The stage's frames count from 0 at its load; the runner's own frame numbers (an input
// script's) go on counting through replays.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/input_state.h"
#include "engine/core/random.h"
#include "engine/core/stage_memory.h"
#include "engine/core/time.h"
#include "engine/input/script.h"

namespace eng {

class Engine;
class World;

// The game's statics a stage start reads: saved at each scene load, put back before the stage
// is played again. One pair for the process (the statics are the process's); none by default.
struct GameStateHooks {
    std::function<std::any()> save;
    std::function<void(const std::any&)> restore;
};
void set_game_state_hooks(GameStateHooks hooks);

class StageHistory {
public:
    // Keep this stage's frames from its start; asked while the stage loads (a component's
    // awake), else the frames before the call are missing and no replay can be made.
    void keep_input();
    bool keeping() const { return keeping_; }
    // Room for the kept frames is taken this many frames at a time (or half as many as are
    // kept, once that is more), so that few frames reach the heap. Five minutes at 60 frames
    // a second by default.
    void set_frames_per_chunk(long frames) { framesPerChunk_ = frames > 0 ? frames : 1; }

    // Snapshots: every `everyFrames` frames of a kept stage the whole stage is copied aside
    // (stage_memory.h), at most `kept` of them held, so that a replay starts from the newest
    // one at or before its frame instead of the stage's start. The newest four are one an
    // interval apart; older ones thin out (the one whose going leaves the shortest stretch
    // without a snapshot goes). 0 frames takes none. By default one every 4 s at 60 frames a
    // second (a rewind then plays at most 239 frames again), six held (about 35 MiB each at
    // the body limit, 5 ms to take).
    void set_snapshots(long everyFrames, size_t kept);
    size_t snapshots() const { return snapshots_.size(); }
    // The frame the replay asked for last started from (0: the stage's start).
    long replay_started_at() const { return replayFrom_; }

    // Frames the stage has played since its load (as kept), and its scaled time after `frame`
    // of them (the time at its load for 0).
    long frames() const { return static_cast<long>(frames_.size()); }
    double time_after(long frame) const;
    // The most frames (0 to frames()) after which the stage's scaled time is at most `time`
    // (give or take a tenth of a millisecond).
    long frame_at_time(double time) const;

    // Asks for the stage to be played again from its start up to `frame` frames (clamped to
    // 0..frames()), at the end of the current frame. False (with a log line) when the stage's
    // input is not kept from its start.
    bool replay_to(long frame);
    bool replay_requested() const { return requested_ >= 0; }

    // While a replay plays: how many of its frames are done, and how many it plays.
    bool replaying() const { return replaying_; }
    long replay_done() const { return replayDone_; }
    long replay_total() const { return replayTotal_; }

    // --- called by the engine and the frame runner ---
    // A scene load begins (the start state is taken) and ends.
    void stage_loading(World& world, const std::string& scene);
    // The old scene is gone and the new one not made yet: the handle slots its objects will
    // take are noted (a first load) or put back as they were then (a replay).
    void stage_cleared(World& world);
    void stage_loaded(bool ok);
    // A frame played: its input changes, its length and the scaled time after it. A frame in
    // which another stage loaded belongs to the one before and is not kept.
    // `loadsBefore` is loads() as the frame began; `releasedFirst`: every finger and key was let
    // go of before the frame's events (the first frame after a replay).
    void add_frame(const std::vector<InputScript::Event>& events, float seconds, double timeAfter,
                   long loadsBefore, bool releasedFirst = false);
    // The frame just added is over: a snapshot is taken when one is due (and `alone`: its
    // engine is the only one in the process).
    void frame_done(bool alone);
    long loads() const { return loads_; }
    // Plays the asked-for replay on the engine; `progress(done, total)` is called now and then
    // while it plays. False with a message when the stage would not load again.
    bool play_requested(Engine& engine, const std::function<void(long, long)>& progress,
                        std::string& error);

private:
    struct Start {
        std::string scene;
        Random::State random;
        Time time;
        InputState input;
        std::any game;
        detail::HandleTable::Order slots;
        double startTime = 0.0;
    };
    struct Frame {
        float seconds = 0.0f;
        double timeAfter = 0.0;
        size_t firstEvent = 0;  // into events_
    };
    struct Snapshot {
        long frame = 0;  // frames played when it was taken
        stage_memory::Snapshot memory;
        std::any game;  // the game's statics, by value
    };

    Start start_;
    std::vector<Snapshot> snapshots_;  // oldest first
    long snapshotEvery_ = 240;
    size_t snapshotsKept_ = 6;
    static constexpr size_t kDenseSnapshots = 4;
    long replayFrom_ = 0;
    Start loading_;
    bool haveStart_ = false;
    bool keeping_ = false;
    bool completeFromStart_ = false;
    long loads_ = 0;
    bool replaying_ = false;
    long requested_ = -1;
    long replayDone_ = 0;
    long replayTotal_ = 0;
    long framesPerChunk_ = 18000;
    std::vector<Frame> frames_;
    std::vector<InputScript::Event> events_;  // frame = the stage's frame number
};

}  // namespace eng
