/*
 * Keeps scene objects in a tree and answers questions about their transforms. Only position,
 * rotation and scale relative to the parent are stored; world values are composed from the parent
 * chain when asked for, and world setters convert back to local values through the parent's pose.
 * Changes to transform, layer, activation or parent stamp the object from the world's shared
 * change clock. Activation and parent changes then have the world refresh the hierarchy. The world
 * also holds the list of roots and the spare lists that components and children grow from.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace eng {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    join(world.handles());
    touch();
}

// The clock advances before it is copied, so a change made after someone read tick 7 is stamped 8
// and passes the strict test in changed_since(7). Descendants are not stamped; changed_since finds
// the change by walking up to this object.
void GameObject::touch() {
    changed_ = ++world_->changeClock_;
}

void GameObject::set_layer(int layer) {
    // Keeps the low five bits, so the layer stays in 0 to 31: 32 becomes 0 and -1 becomes 31.
    layer_ = layer & 31;
    touch();
}

void GameObject::set_local_scale(const Vec3& s) {
    localScale_ = s;
    touch();
}

GameObject::~GameObject() {
    // Components go first, in their order, as they would with the list; the emptied lists go
    // to the world for the next objects it makes.
    for (const auto& c : components_)
        c->give_back_fields();
    components_.clear();
    world_->keep_lists(components_, children_, name_);
}

void GameObject::set_active(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    touch();
    world_->refresh_hierarchy(*this);
}

Component* GameObject::attach(std::unique_ptr<Component> component, uint32_t calls) {
    Component* c = component.get();
    // The handle slot, owner and call set are in place before the world sees the component in
    // World::attach.
    c->join(world_->handles());
    c->owner_ = this;
    c->calls_ = calls;
    // A full list grows to 4, then 8, then 16, drawing on the world's spare lists; without this,
    // push_back would allocate by itself.
    if (components_.size() == components_.capacity())
        reserve_components(std::max<size_t>(4, 2 * components_.size()));
    components_.push_back(std::move(component));
    world_->attach(*c);
    return c;
}

void GameObject::reserve_components(size_t count) {
    world_->spareComponentLists_.make_room(components_, count);
}

void GameObject::reserve_children(size_t count) {
    world_->spareChildLists_.make_room(children_, count);
}

void GameObject::set_parent(GameObject* parent, bool keepWorldPose) {
    if (parent == parent_)
        return;
    // A cycle would make every walk up the parent chain endless. is_descendant_of starts at the
    // parent and so never matches the object itself, hence the separate test.
    if (parent && (parent == this || parent->is_descendant_of(*this))) {
        log("'{}' cannot become a child of its own descendant '{}'", name_, parent->name_);
        return;
    }
    // Read while parent_ is still the old parent; after the relink these calls would give the pose
    // under the new one.
    const Vec3 worldPosition = position();
    const Quat worldRotation = rotation();
    const Vec3 worldScale = lossy_scale();
    const std::optional<Vec3> worldEuler =
        keepWorldPose && localEuler_ && !parent_ ? localEuler_ : std::nullopt;

    auto& oldSiblings = parent_ ? parent_->children_ : world_->roots_;
    std::erase(oldSiblings, this);
    parent_ = parent;
    (parent_ ? parent_->children_ : world_->roots_).push_back(this);
    touch();

    // Without keepWorldPose the local values stay as they are and the world pose follows the new
    // parent.
    if (keepWorldPose) {
        set_position(worldPosition);
        set_rotation(worldRotation);
        const Vec3 parentScale = parent_ ? parent_->lossy_scale() : Vec3(1.0f);
        // Per axis, a world scale of 6 under a parent scale of 2 gives a local 3. The floor avoids
        // dividing by zero under a flattened parent.
        localScale_ = worldScale / glm::max(parentScale, Vec3(1e-12f));
        touch();
        // A root keeps the Euler angles it was given, also after a round trip through a parent.
        if (!parent_ && worldEuler)
            localEuler_ = worldEuler;
    }
    world_->refresh_hierarchy(*this);
}

// Empty parts and "." are skipped, so "a//b/" finds the same object as "a/b". Among children of
// the same name the first live one is taken, with no return to try a later one if the rest of the
// path fails below it.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (head.empty() || head == ".")
            continue;
        const GameObject* next = nullptr;
        for (const GameObject* child : current->children_) {
            if (!child->destroyed_ && child->name_ == head) {
                next = child;
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return const_cast<GameObject*>(current);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool GameObject::is_descendant_of(const GameObject& ancestor) const {
    for (const GameObject* o = parent_; o; o = o->parent_)
        if (o == &ancestor)
            return true;
    return false;
}

void GameObject::set_local_position(const Vec3& p) {
    localPosition_ = p;
    touch();
}

void GameObject::set_local_rotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    // The stored angles no longer describe this rotation, so later reads derive them from it.
    localEuler_.reset();
    touch();
}

Vec3 GameObject::local_euler_angles() const {
    return localEuler_ ? *localEuler_ : rotation_to_euler(localRotation_);
}

void GameObject::set_local_euler_angles(const Vec3& e) {
    localRotation_ = euler_to_rotation(e);
    localEuler_ = e;
    touch();
}

GameObject::Pose GameObject::world_pose() const {
    // Walk up once, then compose from the top down, in the same order of operations as
    // composing each parent's world values in turn.
    constexpr size_t kShortChain = 32;
    const GameObject* shortChain[kShortChain];
    std::vector<const GameObject*> longChain;
    size_t depth = 0;
    for (const GameObject* o = this; o; o = o->parent_) {
        if (depth < kShortChain)
            shortChain[depth] = o;
        else {
            // The 33rd object moves the walk to the heap: the 32 pointers gathered so far are
            // copied once, then the rest are appended. Shallower objects allocate nothing.
            if (longChain.empty())
                longChain.assign(shortChain, shortChain + kShortChain);
            longChain.push_back(o);
        }
        ++depth;
    }
    const GameObject* const* chain = longChain.empty() ? shortChain : longChain.data();
    const GameObject* top = chain[depth - 1];
    Pose pose{top->localPosition_, top->localRotation_, top->localScale_};
    for (size_t i = depth - 1; i-- > 0;) {
        const GameObject* o = chain[i];
        // Position must come first, since it needs the parent's rotation and scale before the next
        // two lines replace them. With a parent at x = 10, scale 2 and no rotation, a child at
        // local x = 1 lands at 12.
        pose.position = pose.position + pose.rotation * (pose.scale * o->localPosition_);
        pose.rotation = pose.rotation * o->localRotation_;
        pose.scale = pose.scale * o->localScale_;
    }
    return pose;
}

Vec3 GameObject::position() const {
    return parent_ ? parent_->transform_point(localPosition_) : localPosition_;
}

void GameObject::set_position(const Vec3& p) {
    localPosition_ = parent_ ? parent_->inverse_transform_point(p) : p;
    touch();
}

Quat GameObject::rotation() const {
    return parent_ ? parent_->world_pose().rotation * localRotation_ : localRotation_;
}

void GameObject::set_rotation(const Quat& q) {
    set_local_rotation(parent_ ? glm::inverse(parent_->world_pose().rotation) * q : q);
}

Vec3 GameObject::euler_angles() const {
    if (!parent_)
        return local_euler_angles();
    return rotation_to_euler(rotation());
}

void GameObject::set_euler_angles(const Vec3& e) {
    if (!parent_) {
        set_local_euler_angles(e);
        return;
    }
    set_rotation(euler_to_rotation(e));
}

Vec3 GameObject::lossy_scale() const {
    return parent_ ? parent_->world_pose().scale * localScale_ : localScale_;
}

void GameObject::set_position_and_rotation(const Vec3& p, const Quat& q) {
    Vec3 position;
    Quat rotation;
    place(p, q, position, rotation);
}

void GameObject::place(const Vec3& p, const Quat& q, Vec3& readPosition, Quat& readRotation) {
    if (!parent_) {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    } else {
        // The operations of set_position, set_rotation, position() and rotation(), on one
        // pose of the parent.
        const Pose pose = parent_->world_pose();
        const Vec3 scale = pose.scale;
        // A zero scale axis cannot be inverted, so it divides by 1 instead.
        const Vec3 safe = {scale.x != 0 ? scale.x : 1.0f, scale.y != 0 ? scale.y : 1.0f,
                           scale.z != 0 ? scale.z : 1.0f};
        localPosition_ = (glm::inverse(pose.rotation) * (p - pose.position)) / safe;
        localRotation_ = glm::normalize(glm::inverse(pose.rotation) * q);
        // Recomputed rather than copied from `p`, because rounding or a zero scale axis can leave
        // the object somewhere other than asked.
        readPosition = pose.position + pose.rotation * (pose.scale * localPosition_);
        readRotation = pose.rotation * localRotation_;
    }
    localEuler_.reset();
    touch();
    if (!parent_) {
        readPosition = localPosition_;
        readRotation = localRotation_;
    }
}

void GameObject::look_along(const Vec3& direction, const Vec3& up) {
    set_rotation(look_rotation(direction, up));
}

Vec3 GameObject::transform_point(const Vec3& local) const {
    const Pose pose = world_pose();
    return pose.position + pose.rotation * (pose.scale * local);
}

Vec3 GameObject::inverse_transform_point(const Vec3& world) const {
    const Pose pose = world_pose();
    const Vec3 scale = pose.scale;
    const Vec3 safe = {scale.x != 0 ? scale.x : 1.0f, scale.y != 0 ? scale.y : 1.0f,
                       scale.z != 0 ? scale.z : 1.0f};
    // Undoes transform_point in reverse order: translation, rotation, then scale. A parent at x =
    // 10 with scale 2 maps world 12 back to local 1.
    return (glm::inverse(pose.rotation) * (world - pose.position)) / safe;
}

Mat4 GameObject::local_to_world() const {
    const Pose pose = world_pose();
    Mat4 m = glm::mat4_cast(pose.rotation);
    // glm matrices are indexed by column, so this scales the rotated axes, and scale applies
    // before rotation as in transform_point.
    m[0] *= pose.scale.x;
    m[1] *= pose.scale.y;
    m[2] *= pose.scale.z;
    m[3] = Vec4(pose.position, 1.0f);
    return m;
}

}  // namespace eng
