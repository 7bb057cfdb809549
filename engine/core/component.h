#pragma once
// Components: behaviour attached to a scene object. A component overrides only the
// lifecycle calls it needs; the world visits a component for a call only if its class
// overrides it (the overrides must be public so the world can see them).
//
// Order for one component: created (`awake`) when its object is first active, then
// `on_enable`; `start` before its first frame or physics step; then per step
// `fixed_update`, per frame `update` and `late_update`; `on_disable` when it or its object
// stops being active; `on_destroy` when destroyed.

#include <cstdint>
#include <type_traits>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace eng {

class GameObject;
class World;
class Collider;
struct Collision;

// The calls a component class can override, each with its own list in the world: the index
// of a call's list, and the bit a component's call set holds for it.
enum CallList : int {
    kFixedUpdateList,
    kUpdateList,
    kLateUpdateList,
    kCollisionEnterList,
    kTriggerEnterList,
    kApplicationPauseList,
    kApplicationQuitList,
    kCallListCount
};
enum CallBit : uint32_t {
    kCallFixedUpdate = 1u << kFixedUpdateList,
    kCallUpdate = 1u << kUpdateList,
    kCallLateUpdate = 1u << kLateUpdateList,
    kCallCollisionEnter = 1u << kCollisionEnterList,
    kCallTriggerEnter = 1u << kTriggerEnterList,
    kCallApplicationPause = 1u << kApplicationPauseList,
    kCallApplicationQuit = 1u << kApplicationQuitList,
};

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& game_object() const { return *owner_; }
    World& world() const;
    // Added to an object (and so to a world): every component made by the engine is.
    bool attached() const { return owner_ != nullptr; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool is_active_and_enabled() const;

    // Starts a routine owned by this component; it runs until its first wait at once.
    void start_routine(Routine routine);
    // Stops every routine this component owns.
    void stop_routines();

    // Lifecycle calls.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void fixed_update() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_application_pause(bool) {}
    virtual void on_application_quit() {}

    // Called just before the component is freed, with its fields still whole: hands the room
    // of the fields read from a file (lists, long texts) back for the next component read.
    // Set by the component registry on the components it makes.
    using GiveBackFields = void (*)(Component&);
    void set_give_back_fields(GiveBackFields giveBack) { giveBackFields_ = giveBack; }

private:
    friend class World;
    friend class GameObject;
    void give_back_fields() {
        if (giveBackFields_)
            giveBackFields_(*this);
    }

    GiveBackFields giveBackFields_ = nullptr;
    GameObject* owner_ = nullptr;
    uint32_t calls_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableNotified_ = false;  // on_enable ran and on_disable did not yet
    bool startPending_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

// Which per-call lists a component class joins: those calls its class (or a base between
// it and Component) overrides.
template <class T>
constexpr uint32_t calls_of() {
    uint32_t calls = 0;
    if constexpr (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>)
        calls |= kCallFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
        calls |= kCallUpdate;
    if constexpr (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>)
        calls |= kCallLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::on_collision_enter),
                                  void (Component::*)(const Collision&)>)
        calls |= kCallCollisionEnter;
    if constexpr (!std::is_same_v<decltype(&T::on_trigger_enter), void (Component::*)(Collider&)>)
        calls |= kCallTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::on_application_pause), void (Component::*)(bool)>)
        calls |= kCallApplicationPause;
    if constexpr (!std::is_same_v<decltype(&T::on_application_quit), void (Component::*)()>)
        calls |= kCallApplicationQuit;
    return calls;
}

}  // namespace eng
