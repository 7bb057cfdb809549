#pragma once
// The record of a stage, to play it again from its start, exactly, and so to take it back in
// time: the engine is deterministic, so the stage's start state and its input since then give
// every later frame again; snapshots of the stage on the way let a replay start nearer.
//
// At every scene load (Engine::load_scene) the history notes the stage's start state: the scene
// name, the world's random source, clocks and input, and the game's own process-wide state (its
// statics, through the hooks the game sets). When the stage asks for it (keep_input(), from a
// component that wakes with the scene) the frame runner adds every frame that follows: its
// input changes and its length, and now and then a snapshot. Then replay_to(M) can be asked
// for, and at the end of the frame the runner plays it (FrameRunner, runner.h): the history
// puts the stage back as its newest snapshot at or before M holds it (or as it started), the
// runner plays the kept frames from there to M-1 with no drawing and no sound (in slices, which
// a browser's frame loop spreads over its frames: replaying() holds between them), and play
// goes on from frame M, with the frames after it forgotten.
//
// The stage's frames count from 0 at its load; the runner's own frame numbers (an input
// script's) go on counting through replays.

#include <cstddef>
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

// The game's process-wide state that belongs to a stage: taken with the stage's start and with
// each snapshot, put back before the stage is played again from there (both as plain bytes the
// game reads and writes itself), and told when a replay has reached the frame play goes on
// from. One set for the process (the statics are the process's); none by default.
struct GameStateHooks {
    std::function<void(std::vector<std::byte>&)> take;
    std::function<void(const std::vector<std::byte>&)> put_back;
    std::function<void(World&)> landed;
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
    // (stage_memory.h), so that a replay starts from the newest one at or before its frame
    // instead of the stage's start. Of those taken, the history keeps them at most two
    // intervals apart, the newest excepted (one whose neighbours lie that close goes), so a
    // rewind of ten seconds, also one after another, starts a little before where it lands;
    // past `kept` of them, or `mostBytes` of copies, the one whose going leaves the shortest
    // stretch without a snapshot goes among those more than a minute old (else the oldest).
    // 0 frames takes none. By default one every 5 s at 60 frames a second, kept 10 s apart:
    // no rewind landing in the last minute plays more than 600 frames again, and eight copies
    // of about 35 MB each at the body limit hold 280 MB.
    void set_snapshots(long everyFrames, size_t kept, size_t mostBytes = size_t{300} << 20);
    size_t snapshots() const { return snapshots_.size(); }
    // The frames the kept snapshots were taken after, oldest first, and the bytes they hold.
    std::vector<long> snapshot_frames() const;
    size_t snapshot_bytes() const;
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

    // A replay being played: its frames from `from` (the snapshot it starts from, or 0: the
    // stage's start, loaded again) to `to` - 1, and their input (the record's events up to
    // `to`; those before `from` are passed over as the script plays).
    struct Replay {
        long from = 0;
        long to = 0;
        bool fromStart = true;
        InputScript input;
    };
    // Takes the asked-for replay: false when none was asked for (or the stage has no start).
    // Snapshots after its frame are of a future that will not be, and go.
    bool take_replay(Replay& replay);
    // Puts the stage back as the replay starts from: the snapshot's memory, or the stage's start
    // state (the runner then loads the stage again, keeping that start).
    void put_back(World& world, const Replay& replay);
    const std::string& start_scene() const { return start_.scene; }
    // The length of a kept frame.
    float frame_seconds(long frame) const { return frames_[static_cast<size_t>(frame)].seconds; }
    // The replay played up to `frame` (progress), and it is over: with `played`, the record
    // after its last frame is forgotten.
    void replayed_to(long frame) { replayDone_ = frame - replayFrom_; }
    void end_replay(World& world, const Replay& replay, bool played);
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

private:
    struct Start {
        std::string scene;
        Random::State random;
        Time time;
        InputState input;
        std::vector<std::byte> game;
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
        std::vector<std::byte> game;  // the game's statics
    };

    void thin_snapshots();
    void drop_snapshot(size_t i);
    size_t thinning_victim(long now) const;

    Start start_;
    std::vector<Snapshot> snapshots_;  // oldest first
    std::vector<std::byte> spareGame_;
    long snapshotEvery_ = 300;
    size_t snapshotsKept_ = 8;
    size_t snapshotBytes_ = size_t{300} << 20;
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
