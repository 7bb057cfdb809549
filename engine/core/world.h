#pragma once
// The world: every scene object, the frame loop, the clocks, routines and destruction.
//
// One frame (see frame()):
//  1. the caller has filled input()
//  2. clocks advance (unscaled time capped at 1/3 s; scaled = unscaled x time scale), then
//     each System's begin_frame
//  3. pending starts
//  4. physics steps: while the accumulator holds a fixed step: pending starts, every
//     fixed_update, then each System's fixed_step (the physics world steps and reports
//     contacts). Time scale 0 runs no step.
//  5. pending starts, every update
//  6. routines waiting for the next frame or a timed wait that elapsed resume
//  7. every late_update
//  8. delayed destructions fall due; destroyed objects and components are freed; a
//     requested scene load replaces the scene
//  9. each System renders; end-of-frame waits resume
//
// Destroying marks at once: no further calls, handles read none, physics bodies leave the
// physics world. Memory goes at step 8, so pointers held inside the current call stay valid.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/beside.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/input_state.h"
#include "engine/core/kept_buffers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace eng {

// Engine modules hooked into the frame: the physics world, the renderer, the UI, the mixer.
// begin_frame and fixed_step run in the order the systems were added; render runs by each
// system's render order (lower first, the order of adding among equals), so the scene is
// drawn before the UI laid over it whichever module was made first.
class System {
public:
    virtual ~System() = default;
    // Right after the clocks advance, before any component call of the frame (the UI turns
    // this frame's touches into widget events here).
    virtual void begin_frame() {}
    virtual void fixed_step(float /*step*/) {}
    virtual void render() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects. With deferCreatedCalls, components added to the object (and to children made
    // under it) get their created calls only when finish_construction runs on the tree.
    GameObject* create_object(std::string_view name, GameObject* parent = nullptr,
                              bool deferCreatedCalls = false);
    // Runs the created and enabled calls of a tree built with deferred calls, in hierarchy order.
    void finish_construction(GameObject& root);

    void destroy(GameObject* object, float delaySeconds = 0.0f);
    void destroy(Component* component, float delaySeconds = 0.0f);
    // Destroys every object now and frees them (a scene being replaced).
    void clear();

    const std::vector<GameObject*>& roots() const { return roots_; }
    // Ticks once for every change to an object's transform, parent, layer or activation; an
    // object keeps the tick of its last change (GameObject::changed_at), so a system can tell
    // what changed since it last looked without reading every pose.
    uint64_t change_clock() const { return changeClock_; }
    // The object at a path of names from the scene root ("Planets/Earth"); none if destroyed.
    GameObject* find(std::string_view path) const;
    // Every live component of type T in the scene, in hierarchy order.
    template <class T>
    std::vector<T*> find_components(bool includeInactive = false) const;

    // One whole frame; unscaledDelta is the real time since the last frame.
    void frame(float unscaledDelta);

    // The application went to the background (true) or came back (false); it quits.
    void application_pause(bool paused);
    void application_quit();

    // Calls on_collision_enter / on_trigger_enter of the object's components.
    void dispatch_collision(GameObject& target, const Collision& collision);
    void dispatch_trigger(GameObject& target, Collider& other);

    void start_routine(Component& owner, Routine routine);
    void stop_routines(const Component& owner);

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // The world's random source: what the game draws from.
    Random& random() { return random_; }
    // The slots of the world's handles.
    detail::HandleTable& handles() { return handles_; }

    // The world's own object of type T, one of each type, made on first use (value-initialised)
    // beside the world and gone with it: what the engine's modules keep for a stage (the buffer
    // keepers, the camera list, the renderer's lists of what it draws, a builder's scratch
    // lists). Being the world's, such an object is part of the stage and of its snapshots; a
    // snapshot taken before one was made, put back, takes it away again. Asked for on the
    // world's thread.
    template <class T>
    T& part();
    // The part of type T if it has been made, else none (making nothing).
    template <class T>
    T* find_part() const {
        const size_t id = part_id<T>();
        return id < parts_.size() && parts_[id] ? &static_cast<PartOf<T>&>(*parts_[id]).value
                                                : nullptr;
    }
    // The world's keeper of emptied buffers of one type (kept_buffers.h).
    template <class Buffer>
    KeptBuffers<Buffer>& kept_buffers() {
        return part<KeptBuffers<Buffer>>();
    }
    InputState& input() { return input_; }
    const InputState& input() const { return input_; }
    Application& app() { return app_; }

    // Scene in play, and loading another one at the end of this frame.
    const std::string& scene_name() const { return sceneName_; }
    void set_scene_name(std::string name) { sceneName_ = std::move(name); }
    // `scene` is a scene name or a build index written in decimal.
    void request_scene_load(std::string scene) { pendingScene_ = std::move(scene); }
    // The error of the last requested load that failed (it names file, object and field; the
    // engine then brings back the scene that was in play); empty once the game has taken it,
    // or if none failed.
    const std::string& failed_scene_load() const { return failedSceneLoad_; }
    void set_failed_scene_load(std::string error) { failedSceneLoad_ = std::move(error); }
    using SceneLoader = std::function<void(World&, const std::string&)>;
    void set_scene_loader(SceneLoader loader) { sceneLoader_ = std::move(loader); }

    // Render orders of the engine's own systems.
    static constexpr int kRenderScene = 0;
    static constexpr int kRenderOverlay = 100;  // drawn over the finished scene (the UI)
    void add_system(System* system, int renderOrder = kRenderScene);
    void remove_system(System* system);

    // Typed services (the physics world, the renderer, the content library) for components.
    template <class T>
    void provide(T* service) {
        auto id = service_id<T>();
        if (services_.size() <= id)
            services_.resize(id + 1, nullptr);
        services_[id] = service;
    }
    template <class T>
    T* service() const {
        auto id = service_id<T>();
        return id < services_.size() ? static_cast<T*>(services_[id]) : nullptr;
    }

private:
    friend class GameObject;
    friend class Component;
    struct RoutineEntry;
    struct DelayedDestroy;

    void attach(Component& component);
    void refresh_component(Component& component);
    void refresh_hierarchy(GameObject& object);
    void mark_destroyed(GameObject& object);
    void mark_destroyed(Component& component);
    void run_pending_starts();
    void run_call(CallList call);
    void resume_routines(bool endOfFrame);
    void schedule(RoutineEntry& entry);
    void flush_destroyed();
    // A freed object's emptied component and child lists and its name's room, kept for the
    // next objects made.
    void keep_lists(std::vector<std::unique_ptr<Component>>& components,
                    std::vector<GameObject*>& children, std::string& name);
    void process_delayed_destroys();

    static size_t next_service_id();
    template <class T>
    static size_t service_id() {
        static const size_t id = next_service_id();
        return id;
    }
    struct Part {
        virtual ~Part() = default;
    };
    template <class T>
    struct PartOf final : Part {
        T value{};
    };
    static size_t next_part_id();
    template <class T>
    static size_t part_id() {
        static const size_t id = next_part_id();
        return id;
    }
    void add_part(size_t id, std::unique_ptr<Part> part);
    template <class T>
    T& make_part(size_t id);

    // First, so that they go last: every object gives its slot back, and may give buffers
    // back to a part, while the world is taken apart.
    detail::HandleTable handles_;
    Random random_;
    std::vector<std::unique_ptr<Part>> parts_;  // by part_id

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    uint64_t changeClock_ = 0;
    std::vector<Component*> callLists_[kCallListCount];
    std::vector<Component*> pendingStarts_;
    std::vector<GameObject*> destroyedObjects_;
    std::vector<GameObject*> objectsWithDestroyedComponents_;
    std::vector<RoutineEntry> routines_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<DelayedDestroy> dueScratch_;  // process_delayed_destroys' list of those due
    // Lists of freed objects with room left in them: a new object takes one of each, so that
    // objects made again and again (a craft's parts, a break-up's pieces) stop allocating
    // for their lists. Component lists and long names are taken by the room they need.
    KeptBuffers<std::vector<std::unique_ptr<Component>>> spareComponentLists_;
    KeptBuffers<std::vector<GameObject*>> spareChildLists_;
    KeptBuffers<std::string> spareNames_;
    std::vector<System*> systems_;  // in the order they were added
    struct RenderEntry {
        System* system;
        int order;
    };
    std::vector<RenderEntry> renderOrder_;  // sorted by order, stable among equals
    std::vector<void*> services_;
    Time time_;
    InputState input_;
    Application app_;
    std::string sceneName_;
    std::string pendingScene_;
    std::string failedSceneLoad_;
    SceneLoader sceneLoader_;
    bool anyDestroyed_ = false;
};

template <class T>
T& World::part() {
    const size_t id = part_id<T>();
    if (id < parts_.size() && parts_[id])
        return static_cast<PartOf<T>&>(*parts_[id]).value;
    return make_part<T>(id);
}

template <class T>
T& World::make_part(size_t id) {
    AllocateBeside beside(this);
    auto part = std::make_unique<PartOf<T>>();
    T& value = part->value;
    add_part(id, std::move(part));
    return value;
}

template <class T>
std::vector<T*> World::find_components(bool includeInactive) const {
    std::vector<T*> out;
    for (GameObject* root : roots_)
        root->get_components_in_children(out, includeInactive);
    return out;
}

}  // namespace eng
