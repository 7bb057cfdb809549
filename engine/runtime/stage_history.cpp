#include "engine/runtime/stage_history.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/runtime/engine.h"
#ifdef ORBIT_HAVE_AUDIO
#include "engine/audio/audio.h"
#include "engine/core/stage_memory.h"
#endif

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
    loading_.random = Random::state();
    loading_.time = world.time();
    loading_.input = world.input();
    loading_.startTime = static_cast<double>(world.time().time());
    const GameStateHooks& hooks = game_state_hooks();
    loading_.game = hooks.save ? hooks.save() : std::any();
    keeping_ = false;
    completeFromStart_ = true;
    requested_ = -1;
    frames_.clear();
    events_.clear();
    snapshots_.clear();
}

void StageHistory::stage_cleared() {
    stage_memory::Outside outside;  // the history outlives the stage it keeps
    if (!replaying_) {
        loading_.slots = detail::HandleTable::order();
    } else if (!detail::HandleTable::restore_order(start_.slots)) {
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
                             double timeAfter, long loadsBefore) {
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
    if (events_.size() + events.size() > events_.capacity())
        events_.reserve(events_.size() + events.size() + std::max(chunk, events_.size() / 2));
    frames_.push_back({seconds, timeAfter, events_.size()});
    const long frame = frames() - 1;
    for (const InputScript::Event& e : events) {
        events_.push_back(e);
        events_.back().frame = frame;
    }
}

void StageHistory::set_snapshots(long everyFrames, size_t kept) {
    snapshotEvery_ = std::max(0L, everyFrames);
    snapshotsKept_ = std::max<size_t>(1, kept);
    stage_memory::Outside outside;
    while (snapshots_.size() > snapshotsKept_)
        snapshots_.erase(snapshots_.begin());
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
    Snapshot s;
    if (snapshots_.size() >= snapshotsKept_) {
        // The newest few stay, one every interval (a rewind of ten seconds, also in slow
        // motion, starts near where it lands); of the older ones, the one whose going leaves
        // the shortest stretch without a snapshot goes, so that they thin out with age and a
        // rewind far back still starts near where it lands. Its room is reused.
        const size_t dense = std::min(kDenseSnapshots, snapshotsKept_ - 1);
        size_t gone = 0;
        long shortest = -1;
        for (size_t i = 0; i + dense < snapshots_.size(); ++i) {
            const long before = i > 0 ? snapshots_[i - 1].frame : 0;
            const long stretch = snapshots_[i + 1].frame - before;
            if (shortest < 0 || stretch < shortest)
                gone = i, shortest = stretch;
        }
        s = std::move(snapshots_[gone]);
        snapshots_.erase(snapshots_.begin() + static_cast<long>(gone));
    }
    s.frame = frame;
    stage_memory::take(s.memory);
    snapshots_.push_back(std::move(s));
}

bool StageHistory::play_requested(Engine& engine, const std::function<void(long, long)>& progress,
                                  std::string& error) {
    const long target = std::exchange(requested_, -1);
    if (target < 0 || !haveStart_)
        return true;
    stage_memory::Outside outside;
    World& world = engine.world();
    // Snapshots after the frame asked for are of a future that will not be.
    while (!snapshots_.empty() && snapshots_.back().frame > target)
        snapshots_.pop_back();
    // Another engine's stage in the process's stage memory since: putting a snapshot back
    // would take that one back too.
    if (Engine::live_engines() != 1)
        snapshots_.clear();
    const Snapshot* from = snapshots_.empty() ? nullptr : &snapshots_.back();
    const long first = from ? from->frame : 0;
    const size_t keptEvents = static_cast<size_t>(target) < frames_.size()
                                  ? frames_[static_cast<size_t>(target)].firstEvent
                                  : events_.size();
    // The events from the stage's start, as a replay from there has them (a tap's finger is
    // numbered by its place in the list); those before a snapshot are passed over.
    InputScript script;
    script.assign(std::vector<InputScript::Event>(events_.begin(),
                                                  events_.begin() + static_cast<long>(keptEvents)));
    replaying_ = true;
    replayDone_ = 0;
    replayTotal_ = target - first;
    replayFrom_ = first;
    if (from) {
#ifdef ORBIT_HAVE_AUDIO
        // What plays now belongs to a moment that will not have been.
        if (Mixer* mixer = engine.mixer())
            mixer->stop_all();
#endif
        stage_memory::restore(from->memory);
    } else {
        // The start state back; the stage is loaded again below (keeping that start).
        stage_memory::Scope stage;  // the world's and the game's state are the stage's
        Random::set_state(start_.random);
        world.time() = start_.time;
        world.input() = start_.input;
        if (const GameStateHooks& hooks = game_state_hooks();
            hooks.restore && start_.game.has_value())
            hooks.restore(start_.game);
    }
    // Nothing of the replay is the player's input of now.
    InputJournal* journal = world.service<InputJournal>();
    world.provide<InputJournal>(nullptr);
#ifdef ORBIT_HAVE_AUDIO
    Mixer* mixer = engine.mixer();
    const float volume = mixer ? mixer->master_volume() : 1.0f;
    if (mixer)
        mixer->set_master_volume(0.0f);
#endif
    const bool ok = from || engine.load_scene(start_.scene, error);
    if (ok) {
        if (progress)
            progress(0, replayTotal_);
        for (long frame = first; frame < target; ++frame) {
            {
                stage_memory::Scope stage;
                world.input().begin_frame();
                script.apply(frame, world);
            }
            engine.frame(frames_[static_cast<size_t>(frame)].seconds);
            replayDone_ = frame + 1 - first;
            if (progress)
                progress(replayDone_, replayTotal_);
        }
        frames_.resize(static_cast<size_t>(target));
        events_.resize(keptEvents);
    }
#ifdef ORBIT_HAVE_AUDIO
    // Sounds of the last moments before the frame go on, heard again.
    if (mixer && mixer->master_volume() == 0.0f)
        mixer->set_master_volume(volume);
#endif
    world.provide<InputJournal>(journal);
    replaying_ = false;
    return ok;
}

}  // namespace eng
