/*
 * Runs one world: it owns the objects, tells components of their life and drives each frame.
 * refresh_component() compares what a component should be with what it was last told, and calls
 * awake, on_enable or on_disable to close the gap; attaching, enabling and hierarchy changes lead
 * there. Destruction has two stages: mark_destroyed() makes the calls and sets flags, and
 * flush_destroyed() later frees the memory, so pointers held by a running loop stay valid. frame()
 * fixes the order: clocks, starts, physics steps, updates, routines, late updates, destruction,
 * scene change, rendering.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace eng {

// A suspended routine and what it waits for. A finished entry has an empty handle and stays in the
// list until resume_routines() sweeps it out.
struct World::RoutineEntry {
    Ref<Component> owner;
    Routine::Handle handle;
    WaitKind kind = WaitKind::NextFrame;
    double deadline = 0.0;  // on the wait's clock
    uint64_t scheduledFrame = 0;
    bool finished = false;
};

// One destruction put off; destroy() fills either object or component and leaves the other empty.
struct World::DelayedDestroy {
    Ref<GameObject> object;
    Ref<Component> component;
    double due = 0.0;  // scaled time
};

World& Component::world() const {
    return owner_->world();
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    owner_->world().refresh_component(*this);
}

// Answers from what the component was last told, so it is already true inside on_enable and
// already false inside on_disable.
bool Component::is_active_and_enabled() const {
    return enableNotified_ && !destroyed_;
}

void Component::start_routine(Routine routine) {
    world().start_routine(*this, std::move(routine));
}

void Component::stop_routines() {
    world().stop_routines(*this);
}

// The lists a busy stage fills and empties every frame start with room for one at its body
// limit, so they do not grow on the heap, a doubling at a time, as the crowd first gets there.
World::World() {
    constexpr size_t kRoom = 1024;
    objects_.reserve(4 * kRoom);
    roots_.reserve(kRoom);
    destroyedObjects_.reserve(kRoom);
    objectsWithDestroyedComponents_.reserve(kRoom);
    delayed_.reserve(kRoom);
    dueScratch_.reserve(kRoom);
}

World::~World() {
    // Goes first, so that on_disable and on_destroy still find the world's parts and routines in
    // place.
    clear();
    for (RoutineEntry& r : routines_)
        if (r.handle)
            r.handle.destroy();
    AllocateBeside beside(this);
    while (!parts_.empty())  // the last made goes first
        parts_.pop_back();
}

size_t World::next_service_id() {
    static size_t next = 0;
    return next++;
}

// A type's number among the world's parts: the same in every world, given once a process.
size_t World::next_part_id() {
    static std::atomic<size_t> next{0};
    return next++;
}

void World::add_part(size_t id, std::unique_ptr<Part> part) {
    AllocateBeside beside(this);
    // Ids are shared by all worlds, so one may lie past the end: id 3 in an empty list makes four
    // slots, with 0 to 2 left null.
    if (parts_.size() <= id)
        parts_.resize(id + 1);
    parts_[id] = std::move(part);
}

GameObject* World::create_object(std::string_view name, GameObject* parent,
                                 bool deferCreatedCalls) {
    // A name too long to sit inside the string takes a freed object's room.
    std::string kept =
        name.size() > std::string().capacity() ? spareNames_.take(name.size()) : std::string();
    kept.assign(name);
    auto object = std::make_unique<GameObject>(*this, std::move(kept));
    GameObject* o = object.get();
    objects_.push_back(std::move(object));
    o->parent_ = parent;
    // Room for children grows 4, 8, 16 and so on, asked for before the push_back below would grow
    // the list itself.
    if (parent && parent->children_.size() == parent->children_.capacity())
        parent->reserve_children(std::max<size_t>(4, 2 * parent->children_.size()));
    (parent ? parent->children_ : roots_).push_back(o);
    // An object made under a parent still in construction holds back its calls too, until
    // finish_construction() reaches it.
    o->underConstruction_ = deferCreatedCalls || (parent && parent->underConstruction_);
    o->activeInHierarchy_ = o->activeSelf_ && (!parent || parent->activeInHierarchy_);
    return o;
}

void World::keep_lists(std::vector<std::unique_ptr<Component>>& components,
                       std::vector<GameObject*>& children, std::string& name) {
    spareComponentLists_.give_back(components);
    spareNames_.give_back(name);
    spareChildLists_.give_back(children);
}

// Clears the flag in the whole subtree before the first awake runs, so a call that reaches a
// sibling or child finds it out of construction as well.
void World::finish_construction(GameObject& root) {
    std::function<void(GameObject&)> clear = [&](GameObject& o) {
        o.underConstruction_ = false;
        for (GameObject* child : o.children_)
            clear(*child);
    };
    clear(root);
    refresh_hierarchy(root);
}

void World::attach(Component& c) {
    // Bit n of calls_ stands for callLists_[n]. Listing comes before awake, so components attached
    // from inside awake land behind this one.
    for (int list = 0; list < kCallListCount; ++list)
        if (c.calls_ & (1u << list))
            callLists_[list].push_back(&c);
    refresh_component(c);
}

// Safe to call again at any time: each flag is set before its callback, so a nested call sees that
// step as done and does not repeat it.
void World::refresh_component(Component& c) {
    if (c.destroyed_)
        return;
    GameObject& o = *c.owner_;
    const bool active = o.activeInHierarchy_ && !o.underConstruction_ && !o.destroyed_;
    // awake needs only an active object, so a disabled component gets it too, once in its life.
    if (active && !c.awoken_) {
        c.awoken_ = true;
        c.awake();
        if (c.destroyed_)
            return;
    }
    // enabled_ is read after awake, so a component that disables itself there gets no on_enable.
    const bool shouldBeEnabled = active && c.enabled_ && c.awoken_;
    if (shouldBeEnabled && !c.enableNotified_) {
        c.enableNotified_ = true;
        // startPending_ keeps a component switched off and on again before its start from being
        // queued twice.
        if (!c.started_ && !c.startPending_) {
            c.startPending_ = true;
            pendingStarts_.push_back(&c);
        }
        c.on_enable();
    } else if (!shouldBeEnabled && c.enableNotified_) {
        c.enableNotified_ = false;
        c.on_disable();
    }
}

void World::refresh_hierarchy(GameObject& o) {
    if (o.destroyed_)
        return;
    // A parent is settled before its children, which read its activeInHierarchy_ here.
    o.activeInHierarchy_ = o.activeSelf_ && (!o.parent_ || o.parent_->activeInHierarchy_);
    // Index loops: a call may add components or children while we walk.
    for (size_t i = 0; i < o.components_.size(); ++i)
        refresh_component(*o.components_[i]);
    for (size_t i = 0; i < o.children_.size(); ++i)
        refresh_hierarchy(*o.children_[i]);
}

// Without a positive delay the object is marked at once, but its memory stays until
// flush_destroyed(). A delay runs on scaled time, so it stands still while the time scale is 0.
void World::destroy(GameObject* object, float delaySeconds) {
    if (!object || !object->alive())
        return;
    if (delaySeconds > 0.0f) {
        delayed_.push_back({Ref<GameObject>(object), {}, time_.time_ + delaySeconds});
        return;
    }
    mark_destroyed(*object);
}

void World::destroy(Component* component, float delaySeconds) {
    if (!component || !component->alive())
        return;
    if (delaySeconds > 0.0f) {
        delayed_.push_back({{}, Ref<Component>(component), time_.time_ + delaySeconds});
        return;
    }
    mark_destroyed(*component);
    objectsWithDestroyedComponents_.push_back(component->owner_);
}

void World::mark_destroyed(Component& c) {
    if (c.destroyed_)
        return;
    if (c.enableNotified_) {
        c.enableNotified_ = false;
        c.on_disable();
    }
    c.destroyed_ = true;
    // A component that never had awake gets no on_destroy. Handles are revoked last, after both
    // calls.
    if (c.awoken_)
        c.on_destroy();
    c.revoke_handles();
    anyDestroyed_ = true;
}

void World::mark_destroyed(GameObject& o) {
    if (o.destroyed_)
        return;
    // Both flags are set before any callback, so a nested destroy returns early and
    // start_routine() refuses routines for this object's components.
    o.destroyed_ = true;
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i)
        mark_destroyed(*o.components_[i]);
    for (size_t i = 0; i < o.children_.size(); ++i)
        mark_destroyed(*o.children_[i]);
    o.revoke_handles();
    destroyedObjects_.push_back(&o);
    anyDestroyed_ = true;
}

// Marking the roots reaches every object below them. Delayed destructions are dropped, not waited
// for.
void World::clear() {
    for (size_t i = 0; i < roots_.size(); ++i)
        mark_destroyed(*roots_[i]);
    delayed_.clear();
    flush_destroyed();
}

GameObject* World::find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (GameObject* root : roots_) {
        // Several roots may share a name: for "A/B", a first A without a B is passed over and the
        // next A is tried. Inactive roots are found too.
        if (root->destroyed_ || root->name_ != head)
            continue;
        if (slash == std::string_view::npos)
            return root;
        if (GameObject* found = root->find(path.substr(slash + 1)))
            return found;
    }
    return nullptr;
}

void World::run_pending_starts() {
    // The index loop also reaches components queued by a start() in this same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        c->startPending_ = false;
        // A component disabled before its start is queued again when it is next enabled.
        if (c->destroyed_ || !c->enableNotified_ || c->started_)
            continue;
        c->started_ = true;
        c->start();
    }
    pendingStarts_.clear();
}

void World::run_call(CallList call) {
    auto& list = callLists_[call];
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // A component attached during the pass is reached, as the list grows, but skipped, since
        // its start has not run yet.
        if (c->destroyed_ || !c->enableNotified_ || !c->started_)
            continue;
        switch (call) {
            case kFixedUpdateList:
                c->fixed_update();
                break;
            case kUpdateList:
                c->update();
                break;
            case kLateUpdateList:
                c->late_update();
                break;
            default:
                break;
        }
    }
}

void World::frame(float unscaledDelta) {
    // A stall of 5 seconds moves unscaled time by a third of a second and real time by the full 5;
    // a non-finite length counts as 0.
    float dt =
        std::isfinite(unscaledDelta) ? std::clamp(unscaledDelta, 0.0f, Time::kMaxFrameTime) : 0.0f;
    time_.unscaledDelta_ = dt;
    time_.delta_ = dt * time_.timeScale_;
    time_.time_ += time_.delta_;
    time_.unscaledTime_ += dt;
    if (std::isfinite(unscaledDelta) && unscaledDelta > 0.0f)
        time_.realTime_ += unscaledDelta;
    ++time_.frameCount_;
    for (System* s : systems_)
        s->begin_frame();

    run_pending_starts();

    time_.accumulator_ += time_.delta_;
    if (time_.timeScale_ > 0.0f) {
        // A little slack so that float frame times equal to the step never lose a step.
        const double step = time_.fixedStep_;
        // With a step of 0.02 and an empty accumulator, a frame of a third of a second runs 16
        // steps and leaves about 0.0133 for the next frame. The slack can leave a tiny negative
        // rest, which is set to 0 below.
        while (time_.accumulator_ + step * 1e-4 >= step) {
            time_.accumulator_ -= step;
            time_.fixedTime_ += step;
            time_.inFixedStep_ = true;
            run_pending_starts();
            run_call(kFixedUpdateList);
            for (System* s : systems_)
                s->fixed_step(time_.fixedStep_);
            time_.inFixedStep_ = false;
        }
        if (time_.accumulator_ < 0.0)
            time_.accumulator_ = 0.0;
    }

    // Components enabled during the physics steps get their start before their first update.
    run_pending_starts();
    run_call(kUpdateList);
    resume_routines(false);
    run_call(kLateUpdateList);

    process_delayed_destroys();
    flush_destroyed();
    if (!pendingScene_.empty() && sceneLoader_) {
        // The name is taken out before the loader runs, so a scene asked for while loading waits
        // for the next frame. Loading happens here because no call list is being walked.
        const std::string scene = std::exchange(pendingScene_, {});
        sceneLoader_(*this, scene);
    }

    for (const RenderEntry& e : renderOrder_)
        e.system->render();
    resume_routines(true);
}

void World::application_pause(bool paused) {
    auto& list = callLists_[kApplicationPauseList];
    // Unlike the per-frame calls, this reaches disabled and not yet started components, as long as
    // they had awake.
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]->destroyed_ && list[i]->awoken_)
            list[i]->on_application_pause(paused);
}

void World::application_quit() {
    auto& list = callLists_[kApplicationQuitList];
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]->destroyed_ && list[i]->awoken_)
            list[i]->on_application_quit();
}

void World::dispatch_collision(GameObject& target, const Collision& collision) {
    if (target.destroyed_ || !target.activeInHierarchy_)
        return;
    // The index and the size are read anew each turn, because a handler may add components to the
    // target.
    for (size_t i = 0; i < target.components_.size(); ++i) {
        Component* c = target.components_[i].get();
        if ((c->calls_ & kCallCollisionEnter) && !c->destroyed_ && c->awoken_)
            c->on_collision_enter(collision);
    }
}

void World::dispatch_trigger(GameObject& target, Collider& other) {
    if (target.destroyed_ || !target.activeInHierarchy_)
        return;
    for (size_t i = 0; i < target.components_.size(); ++i) {
        Component* c = target.components_[i].get();
        if ((c->calls_ & kCallTriggerEnter) && !c->destroyed_ && c->awoken_)
            c->on_trigger_enter(other);
    }
}

void World::start_routine(Component& owner, Routine routine) {
    // The frame belongs to the world from here on, so each way out must destroy it or store it in
    // routines_.
    Routine::Handle h = routine.release();
    if (!h)
        return;
    if (owner.destroyed_ || !owner.owner_->activeInHierarchy_) {
        h.destroy();
        return;
    }
    // Runs up to the first wait at once, inside the caller; a routine that never waits is finished
    // here and never listed.
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    RoutineEntry entry{Ref<Component>(&owner), h};
    schedule(entry);
    routines_.push_back(entry);
}

void World::stop_routines(const Component& owner) {
    for (RoutineEntry& r : routines_) {
        if (r.owner.get() == &owner && !r.finished) {
            // The entry is only marked, not erased, because resume_routines() may be walking the
            // list by index.
            r.finished = true;
            r.handle.destroy();
            r.handle = {};
        }
    }
}

void World::schedule(RoutineEntry& entry) {
    const Wait& w = entry.handle.promise().wait;
    entry.kind = w.kind;
    entry.scheduledFrame = time_.frameCount_;
    switch (w.kind) {
        case WaitKind::ScaledSeconds:
            // Counted from now, not from the last deadline: a wait of 0.5 begun at 3.0 ends at the
            // first pass at or after 3.5, and any overshoot is not made up.
            entry.deadline = time_.time_ + w.seconds;
            break;
        case WaitKind::RealSeconds:
            entry.deadline = time_.unscaledTime_ + w.seconds;
            break;
        default:
            entry.deadline = 0.0;
            break;
    }
}

void World::resume_routines(bool endOfFrame) {
    const size_t count = routines_.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& r = routines_[i];
        if (r.finished)
            continue;
        Component* owner = r.owner.get();
        // An inactive object ends its routines for good rather than pausing them; merely disabling
        // the component does not.
        if (!owner || !owner->owner_->activeInHierarchy_) {
            r.finished = true;
            r.handle.destroy();
            r.handle = {};
            continue;
        }
        bool due = false;
        switch (r.kind) {
            case WaitKind::EndOfFrame:
                due = endOfFrame;
                break;
            case WaitKind::NextFrame:
                // A routine that began its wait in frame 10 goes on in frame 11, even if it was
                // started before this frame's pass.
                due = !endOfFrame && time_.frameCount_ > r.scheduledFrame;
                break;
            case WaitKind::ScaledSeconds:
                due = !endOfFrame && time_.time_ >= r.deadline;
                break;
            case WaitKind::RealSeconds:
                due = !endOfFrame && time_.unscaledTime_ >= r.deadline;
                break;
        }
        if (!due)
            continue;
        Routine::Handle h = r.handle;
        h.resume();  // may start routines (growing routines_) or destroy the owner
        // Looked up again by index, as r may dangle once the list has grown; entries keep their
        // places until the sweep at the end.
        RoutineEntry& after = routines_[i];
        if (after.finished)
            continue;  // stopped from inside
        if (h.done()) {
            after.finished = true;
            h.destroy();
            after.handle = {};
        } else {
            schedule(after);
        }
    }
    std::erase_if(routines_, [](const RoutineEntry& r) { return r.finished; });
}

void World::process_delayed_destroys() {
    if (delayed_.empty())
        return;
    // Collect first: a destroy call may queue more delayed destructions. The list is kept
    // for the next frame (this is never re-entered: destroy only marks and queues).
    std::vector<DelayedDestroy>& due = dueScratch_;
    due.clear();
    std::erase_if(delayed_, [&](const DelayedDestroy& d) {
        const bool gone = !d.object && !d.component;
        if (!gone && time_.time_ >= d.due)
            due.push_back(d);
        return gone || time_.time_ >= d.due;
    });
    // Asked again for each entry, because an earlier destruction in this loop may have taken the
    // object or component with it.
    for (const DelayedDestroy& d : due) {
        if (GameObject* o = d.object.get())
            destroy(o);
        if (Component* c = d.component.get())
            destroy(c);
    }
    due.clear();
}

void World::flush_destroyed() {
    if (!anyDestroyed_)
        return;
    // Cleared before the sweep, so that anything marked while memory is being freed asks for
    // another flush.
    anyDestroyed_ = false;
    auto isDead = [](const Component* c) { return c->destroyed_; };
    // The bare pointers go first: isDead reads the component, which must still exist.
    for (auto& list : callLists_)
        std::erase_if(list, isDead);
    std::erase_if(pendingStarts_, isDead);

    for (GameObject* o : objectsWithDestroyedComponents_) {
        // A destroyed owner is passed over, since its components go with it when objects_ is
        // swept.
        if (!o->destroyed_)
            std::erase_if(o->components_, [](const auto& c) {
                if (c->destroyed_)
                    c->give_back_fields();
                return c->destroyed_;
            });
    }
    objectsWithDestroyedComponents_.clear();

    for (GameObject* o : destroyedObjects_) {
        // A child of a destroyed parent is not unlinked, because the parent's own list goes too.
        if (o->parent_ && !o->parent_->destroyed_)
            std::erase(o->parent_->children_, o);
        if (!o->parent_)
            std::erase(roots_, o);
    }
    destroyedObjects_.clear();
    // Frees the objects, and so comes last: the loops above still read them.
    std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
}

void World::add_system(System* system, int renderOrder) {
    systems_.push_back(system);
    // Equal orders keep the sequence they were added in: with 0, 10, 10 present, a new 10 goes
    // last and a 5 goes second. Only rendering follows this order; begin_frame and fixed_step
    // follow systems_.
    const auto at =
        std::upper_bound(renderOrder_.begin(), renderOrder_.end(), renderOrder,
                         [](int order, const RenderEntry& e) { return order < e.order; });
    renderOrder_.insert(at, RenderEntry{system, renderOrder});
}

// Must not be called from a system's begin_frame, fixed_step or render, as frame() is then walking
// these lists with iterators.
void World::remove_system(System* system) {
    std::erase(systems_, system);
    std::erase_if(renderOrder_, [system](const RenderEntry& e) { return e.system == system; });
}

}  // namespace eng
