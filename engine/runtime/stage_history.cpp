#include "engine/runtime/stage_history.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"
#include "engine/runtime/engine.h"

namespace eng {

namespace {
GameStateHooks& game_state_hooks() {
    static GameStateHooks hooks;
    return hooks;
}
}  // namespace

void set_game_state_hooks(GameStateHooks hooks) {
    game_state_hooks() = std::move(hooks);
}

void StageHistory::keep_input() {
    keeping_ = true;
}

double StageHistory::time_after(long frame) const {
    if (frame <= 0 || frames_.empty())
        return start_.startTime;
    const size_t i = std::min(static_cast<size_t>(frame), frames_.size()) - 1;
    return frames_[i].timeAfter;
}

long StageHistory::frame_at_time(double time) const {
    // The stage's time never runs backwards, so the frames up to it are a prefix. Times are
    // sums of frame times in floats: a tenth of a millisecond of slack (far less than a frame)
    // keeps ten seconds from coming out one frame short.
    const double slack = 1e-4;
    const auto after = std::upper_bound(frames_.begin(), frames_.end(), time + slack,
                                        [](double t, const Frame& f) { return t < f.timeAfter; });
    return static_cast<long>(after - frames_.begin());
}

bool StageHistory::replay_to(long frame) {
    if (!haveStart_ || !keeping_ || !completeFromStart_) {
        log("rewind: this stage's input is not kept from its start, so it cannot be played again");
        return false;
    }
    requested_ = std::clamp(frame, 0L, frames());
    return true;
}

void StageHistory::stage_loading(World& world, const std::string& scene) {
    stage_memory::Outside outside;  // the history outlives the stage it keeps
    ++loads_;
    loading_.scene = scene;
    loading_.random = world.random().state();
    loading_.time = world.time();
    loading_.input = world.input();
    loading_.startTime = static_cast<double>(world.time().time());
    const GameStateHooks& hooks = game_state_hooks();
    loading_.game.clear();
    if (hooks.take)
        hooks.take(loading_.game);
    keeping_ = false;
    completeFromStart_ = true;
    requested_ = -1;
    frames_.clear();
    events_.clear();
    snapshots_.clear();
}

void StageHistory::stage_cleared(World& world) {
    stage_memory::Outside outside;  // the history outlives the stage it keeps
    if (!replaying_) {
        loading_.slots = world.handles().order();
    } else if (!world.handles().restore_order(start_.slots)) {
        log("rewind: objects outside the stage hold handle slots it used; the stage may play "
            "a little differently");
    }
}

void StageHistory::stage_loaded(bool ok) {
    stage_memory::Outside outside;  // the history outlives the stage it keeps
    haveStart_ = ok;
    if (ok)
        start_ = std::move(loading_);
    loading_ = {};
}

void StageHistory::add_frame(const std::vector<InputScript::Event>& events, float seconds,
                             double timeAfter, long loadsBefore, bool releasedFirst) {
    stage_memory::Outside outside;  // the history outlives the stage it keeps
    if (loadsBefore != loads_ || replaying_)
        return;  // the frame ended one stage and loaded another: it belongs to neither
    if (!keeping_) {
        completeFromStart_ = false;
        return;
    }
    const size_t chunk = static_cast<size_t>(framesPerChunk_);
    if (frames_.size() == frames_.capacity())
        frames_.reserve(frames_.size() + std::max(chunk, frames_.size() / 2));
    if (events_.size() + events.size() + 1 > events_.capacity())
        events_.reserve(events_.size() + events.size() + 1 + std::max(chunk, events_.size() / 2));
    frames_.push_back({seconds, timeAfter, events_.size()});
    const long frame = frames() - 1;
    if (releasedFirst) {
        InputScript::Event e;
        e.kind = InputScript::Event::Kind::Release_All;
        e.frame = frame;
        events_.push_back(e);
    }
    for (const InputScript::Event& e : events) {
        events_.push_back(e);
        events_.back().frame = frame;
    }
}

void StageHistory::set_snapshots(long everyFrames, size_t kept, size_t mostBytes) {
    snapshotEvery_ = std::max(0L, everyFrames);
    snapshotsKept_ = std::max<size_t>(1, kept);
    snapshotBytes_ = mostBytes;
    stage_memory::Outside outside;
    thin_snapshots();
}

std::vector<long> StageHistory::snapshot_frames() const {
    std::vector<long> frames;
    for (const Snapshot& s : snapshots_)
        frames.push_back(s.frame);
    return frames;
}

size_t StageHistory::snapshot_bytes() const {
    size_t bytes = 0;
    for (const Snapshot& s : snapshots_)
        bytes += s.memory.size();
    return bytes;
}

void StageHistory::frame_done(bool alone) {
    if (!alone || replaying_ || !keeping_ || !completeFromStart_ || snapshotEvery_ <= 0 ||
        !stage_memory::available())
        return;
    const long frame = frames();
    if (frame == 0 || frame % snapshotEvery_ != 0 ||
        (!snapshots_.empty() && snapshots_.back().frame >= frame)) {
        // The next one's room, a little every frame.
        stage_memory::prepare_snapshot(frame == 0 ? snapshotEvery_
                                                  : snapshotEvery_ - frame % snapshotEvery_);
        return;
    }
    stage_memory::Outside outside;
    // The room of the one the new snapshot makes unneeded, or of the one that goes to keep the
    // copies within their count and bytes, is reused: nothing that big is freed or taken from
    // the system in a frame once the stage has its copies.
    Snapshot s;
    const size_t n = snapshots_.size();
    if (n > 0 && frame - (n > 1 ? snapshots_[n - 2].frame : 0) <= 2 * snapshotEvery_) {
        s = std::move(snapshots_.back());
        snapshots_.pop_back();
    } else if (n >= snapshotsKept_ ||
               (n > 0 && snapshot_bytes() + snapshots_.back().memory.size() > snapshotBytes_)) {
        const size_t gone = thinning_victim(frame);
        s = std::move(snapshots_[gone]);
        snapshots_.erase(snapshots_.begin() + static_cast<long>(gone));
    }
    if (s.game.capacity() == 0)
        s.game.swap(spareGame_);  // the room of the game's statics of one dropped, if any
    s.frame = frame;
    stage_memory::take(s.memory);
    if (const GameStateHooks& hooks = game_state_hooks(); hooks.take)
        hooks.take(s.game);
    if (snapshots_.capacity() <= snapshotsKept_)
        snapshots_.reserve(snapshotsKept_ + 1);  // once, at the stage's first snapshot
    snapshots_.push_back(std::move(s));
    thin_snapshots();
}

// A snapshot whose neighbours lie at most two intervals apart (the stage's start counting as
// one) adds nothing a rewind needs: the one after it is at most that far from anything it
// would serve. The newest always stays.
void StageHistory::thin_snapshots() {
    const long mostApart = 2 * snapshotEvery_;
    for (size_t i = snapshots_.size() - std::min<size_t>(snapshots_.size(), 1); i-- > 0;) {
        const long before = i > 0 ? snapshots_[i - 1].frame : 0;
        if (snapshots_[i + 1].frame - before <= mostApart)
            drop_snapshot(i);
    }
    while (snapshots_.size() > snapshotsKept_ ||
           (snapshots_.size() > 1 && snapshot_bytes() > snapshotBytes_)) {
        drop_snapshot(thinning_victim(frames()));
    }
}

// A snapshot goes; the room of its game statics waits for the next one taken (its memory's
// room is kept by the stage's memory).
void StageHistory::drop_snapshot(size_t i) {
    if (snapshots_[i].game.capacity() > spareGame_.capacity())
        spareGame_.swap(snapshots_[i].game);
    snapshots_.erase(snapshots_.begin() + static_cast<long>(i));
}

// Which snapshot goes when there are too many: of those more than a minute (and an interval of
// the thinning) old, the one whose going leaves the shortest stretch without a snapshot, so
// that they thin out with age and a rewind far back still starts on the way; the oldest when
// every one is newer. Never the newest.
size_t StageHistory::thinning_victim(long now) const {
    constexpr long kRecentFrames = 60 * 60;
    const long recent = now - kRecentFrames - 2 * snapshotEvery_;
    size_t gone = 0;
    long shortest = -1;
    for (size_t i = 0; i + 1 < snapshots_.size() && snapshots_[i].frame < recent; ++i) {
        const long before = i > 0 ? snapshots_[i - 1].frame : 0;
        const long stretch = snapshots_[i + 1].frame - before;
        if (shortest < 0 || stretch < shortest)
            gone = i, shortest = stretch;
    }
    return gone;
}

bool StageHistory::take_replay(Replay& replay) {
    const long target = std::exchange(requested_, -1);
    if (target < 0 || !haveStart_)
        return false;
    stage_memory::Outside outside;
    // Snapshots after the frame asked for are of a future that will not be.
    while (!snapshots_.empty() && snapshots_.back().frame > target)
        snapshots_.pop_back();
    // Another engine's stage in the process's stage memory since: putting a snapshot back
    // would take that one back too.
    if (Engine::live_engines() != 1)
        snapshots_.clear();
    replay.fromStart = snapshots_.empty();
    replay.from = replay.fromStart ? 0 : snapshots_.back().frame;
    replay.to = target;
    const size_t keptEvents = static_cast<size_t>(target) < frames_.size()
                                  ? frames_[static_cast<size_t>(target)].firstEvent
                                  : events_.size();
    // The events from the stage's start, as a replay from there has them (a tap's finger is
    // numbered by its place in the list); those before a snapshot are passed over.
    replay.input.assign(std::vector<InputScript::Event>(
        events_.begin(), events_.begin() + static_cast<long>(keptEvents)));
    replaying_ = true;
    replayDone_ = 0;
    replayTotal_ = replay.to - replay.from;
    replayFrom_ = replay.from;
    return true;
}

void StageHistory::put_back(World& world, const Replay& replay) {
    if (!replay.fromStart) {
        stage_memory::restore(snapshots_.back().memory);
        if (const GameStateHooks& hooks = game_state_hooks(); hooks.put_back)
            hooks.put_back(snapshots_.back().game);
        return;
    }
    // The start state back; the stage is loaded again (keeping that start).
    stage_memory::Scope stage;  // the world's and the game's state are the stage's
    world.random().set_state(start_.random);
    world.time() = start_.time;
    world.input() = start_.input;
    if (const GameStateHooks& hooks = game_state_hooks(); hooks.put_back)
        hooks.put_back(start_.game);
}

void StageHistory::end_replay(World& world, const Replay& replay, bool played) {
    stage_memory::Outside outside;
    if (played) {
        const size_t keptEvents = static_cast<size_t>(replay.to) < frames_.size()
                                      ? frames_[static_cast<size_t>(replay.to)].firstEvent
                                      : events_.size();
        frames_.resize(static_cast<size_t>(replay.to));
        events_.resize(keptEvents);
    }
    replaying_ = false;
    if (const GameStateHooks& hooks = game_state_hooks(); played && hooks.landed) {
        stage_memory::Scope stage;  // what the game changes now is the stage's
        hooks.landed(world);
    }
}

}  // namespace eng
