#pragma once
// Scene objects: a name, an active flag, a physics layer, a transform, components and
// children. Objects are made and destroyed through their World.
//
// Transform: local position, rotation and scale relative to the parent. World values are
// derived from the parent chain on demand, in one walk of it (a query costs the depth). The Euler
// angles last set on an object read back exactly as set (a rotation does not round-trip to the same
// triple); once a rotation is set any other way they are derived from it, in [0, 360).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class GameObject : public Object {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    // Activation. An object is active in the hierarchy when it and all its ancestors are.
    bool active_self() const { return activeSelf_; }
    bool active_in_hierarchy() const { return activeInHierarchy_; }
    void set_active(bool active);

    int layer() const { return layer_; }
    void set_layer(int layer);

    // The world's change clock (World::change_clock) at this object's last change of
    // transform, parent, layer or activation, or at its making. Its world pose is unchanged
    // since tick T when neither it nor an ancestor changed after T.
    uint64_t changed_at() const { return changed_; }
    bool changed_since(uint64_t tick) const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (o->changed_ > tick)
                return true;
        return false;
    }

    // Hierarchy. Children whose destruction was requested are skipped by the finders.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parents; with keepWorldPose the world position, rotation and scale stay as they were.
    void set_parent(GameObject* parent, bool keepWorldPose = true);
    // The descendant at a path of child names joined by '/' ("" is this object).
    GameObject* find(std::string_view path) const;
    // Path of names from the scene root, joined by '/'.
    std::string path() const;
    bool is_descendant_of(const GameObject& ancestor) const;

    // Components.
    template <class T>
    T* add_component();
    template <class T>
    T* get_component() const;
    template <class T>
    T* get_component_in_parent() const;  // this object first, then its ancestors
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool includeInactive = false) const;
    // The first that get_components_in_children would list, without making the list.
    template <class T>
    T* get_component_in_children(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Room for `count` components or children in all, from the lists freed objects left.
    void reserve_components(size_t count);
    void reserve_children(size_t count);

    // Local transform.
    const Vec3& local_position() const { return localPosition_; }
    void set_local_position(const Vec3& p);
    const Quat& local_rotation() const { return localRotation_; }
    void set_local_rotation(const Quat& q);
    Vec3 local_euler_angles() const;
    void set_local_euler_angles(const Vec3& e);
    const Vec3& local_scale() const { return localScale_; }
    void set_local_scale(const Vec3& s);

    // World transform.
    Vec3 position() const;
    void set_position(const Vec3& p);
    Quat rotation() const;
    void set_rotation(const Quat& q);
    Vec3 euler_angles() const;
    void set_euler_angles(const Vec3& e);
    Vec3 lossy_scale() const;
    void set_position_and_rotation(const Vec3& p, const Quat& q);
    // The same, with one walk of the parent chain and one recorded change, giving back what
    // position() and rotation() read afterwards (the physics write-back of every body).
    void place(const Vec3& p, const Quat& q, Vec3& readPosition, Quat& readRotation);

    Vec3 forward() const { return rotation() * forward_axis(); }
    Vec3 up() const { return rotation() * up_axis(); }
    Vec3 right() const { return rotation() * right_axis(); }
    // Turns the object so its forward axis points along `direction`, up near `up`.
    void look_along(const Vec3& direction, const Vec3& up = up_axis());

    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }
    Mat4 local_to_world() const;

private:
    friend class World;
    Component* attach(std::unique_ptr<Component> component, uint32_t calls);

    // World position, rotation and scale in one walk of the parent chain.
    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    Pose world_pose() const;
    void touch();

    World* world_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool underConstruction_ = false;  // built from a file: created calls wait for the whole tree
    int layer_ = 0;
    uint64_t changed_ = 0;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPosition_{0.0f};
    Quat localRotation_ = identity_rotation();
    Vec3 localScale_{1.0f};
    std::optional<Vec3> localEuler_;  // the Euler angles last set, while they still hold
};

template <class T>
T* GameObject::add_component() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(attach(std::make_unique<T>(), calls_of<T>()));
}

template <class T>
T* GameObject::get_component() const {
    for (const auto& c : components_) {
        if (c->alive())
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::get_component_in_parent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
        if (!o->destroyed_)
            if (T* t = o->get_component<T>())
                return t;
    }
    return nullptr;
}

template <class T>
void GameObject::get_components_in_children(std::vector<T*>& out, bool includeInactive) const {
    if (destroyed_ || (!includeInactive && !activeInHierarchy_))
        return;
    for (const auto& c : components_) {
        if (c->alive())
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
    }
    for (const GameObject* child : children_)
        child->get_components_in_children(out, includeInactive);
}

template <class T>
T* GameObject::get_component_in_children(bool includeInactive) const {
    if (destroyed_ || (!includeInactive && !activeInHierarchy_))
        return nullptr;
    if (T* t = get_component<T>())
        return t;
    for (const GameObject* child : children_)
        if (T* t = child->get_component_in_children<T>(includeInactive))
            return t;
    return nullptr;
}

}  // namespace eng
