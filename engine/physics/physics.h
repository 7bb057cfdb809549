#pragma once
// Rigid-body physics over Bullet. Nothing here exposes a Bullet type.
//
// A RigidBody on an object, together with the enabled colliders on that object and on its
// descendants (down to the next RigidBody), forms one body. Colliders with no RigidBody
// above them are static.
//
// What game code changes in the scene (an object moved or re-parented, a collider's fields,
// an object's scale or layer, a body's fields) reaches the physics world before every step,
// and before the first query after each step and each frame start. A body whose object was
// moved is teleported. A static collider whose object moved (a turning planet) goes along,
// and every query sees static colliders where their objects are at that moment.
//
// Each fixed step: scene poses changed by game code are pushed to the physics world (a body
// whose object was moved is teleported), one Bullet step of exactly the fixed step runs,
// body poses are written back to their objects, then new contacts are reported once to
// components on both sides, and triggers report the non-trigger colliders entering them.
// A pair starts touching when Bullet has a point for it at distance <= 0, or a point a
// little apart that the solver pushed on to stop the bodies passing into each other (a body
// coming down softly, or sliding on a curved surface), and stays touching while Bullet keeps
// any point for it (a few hundredths of a unit apart at most), so a body resting on another
// is reported once; bodies merely near each other are not. Triggers start at distance <= 0.
// Forces added before the step act during it and are then cleared.
//
// Units: lengths in scene units, times in seconds, angles of angular velocities in radians.
// Everything runs on the main thread. Adding, enabling, disabling and destroying colliders
// and bodies take effect at once, also from inside a contact callback. A body that joins or
// gains colliders is built for the simulation once, before the next step, query or count
// needs it, so a scene of N bodies loads with N builds, not one per component added.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

class RigidBody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderRecord;
struct BodyRecord;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // mass x length / s^2, over the step
    Acceleration,    // length / s^2, over the step, whatever the mass
    Impulse,         // mass x length / s, at once
    VelocityChange,  // length / s, at once, whatever the mass
};

// Base of every collider shape. Shapes follow the lossy scale of the collider's object:
// a sphere's radius by the largest axis scale, a box per axis, a capsule's radius by the
// larger of the two cross axes and its height by its own axis, hull points per axis.
//
// Fields are set through their setters, which tell the physics world: the scene sync before
// the next step or query looks only at colliders and bodies whose fields were set since the
// last one. Scene files set them under the names `describe` lists, before the component wakes.
class Collider : public Component {
public:
    enum class Kind { Sphere, Box, Capsule, Convex };

    ~Collider() override;

    bool is_trigger() const { return isTrigger_; }
    void set_trigger(bool trigger) {
        isTrigger_ = trigger;
        fields_changed();
    }
    // Offset in the collider object's local frame.
    const Vec3& center() const { return center_; }
    void set_center(const Vec3& center) {
        center_ = center;
        fields_changed();
    }

    Kind kind() const { return kind_; }
    // The body this collider belongs to (the nearest RigidBody on this object or above),
    // or none. Constant time for a collider in the physics world.
    RigidBody* attached_rigidbody() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

protected:
    explicit Collider(Kind kind) : kind_(kind) {}
    // Scene fields shared by every shape, for the shapes' describe functions.
    template <class T, class D>
    static void describe_common(D& d) {
        d.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger_));
        d.field("center", static_cast<Vec3 T::*>(&Collider::center_));
    }
    // Tells the physics world that a field was set, for its next scene sync.
    void fields_changed();

private:
    friend class PhysicsWorld;
    bool isTrigger_ = false;
    Vec3 center_{0.0f};
    const Kind kind_;
    PhysicsWorld* physics_ = nullptr;
    physics_detail::ColliderRecord* record_ = nullptr;
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}

    float radius() const { return radius_; }
    void set_radius(float radius) {
        radius_ = radius;
        fields_changed();
    }

    template <class D>
    static void describe(D& d) {
        describe_common<SphereCollider>(d);
        d.field("radius", &SphereCollider::radius_);
    }

private:
    float radius_ = 0.5f;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}

    // Full edge lengths.
    const Vec3& size() const { return size_; }
    void set_size(const Vec3& size) {
        size_ = size;
        fields_changed();
    }

    template <class D>
    static void describe(D& d) {
        describe_common<BoxCollider>(d);
        d.field("size", &BoxCollider::size_);
    }

private:
    Vec3 size_{1.0f};
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}

    float radius() const { return radius_; }
    void set_radius(float radius) {
        radius_ = radius;
        fields_changed();
    }
    // End to end, along `direction`; never less than the diameter.
    float height() const { return height_; }
    void set_height(float height) {
        height_ = height;
        fields_changed();
    }
    // 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void set_direction(int direction) {
        direction_ = direction;
        fields_changed();
    }

    template <class D>
    static void describe(D& d) {
        describe_common<CapsuleCollider>(d);
        d.field("radius", &CapsuleCollider::radius_);
        d.field("height", &CapsuleCollider::height_);
        d.field("direction", &CapsuleCollider::direction_);
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A convex hull of points given in the collider object's local frame (at least one point).
class ConvexCollider : public Collider {
public:
    ConvexCollider() : Collider(Kind::Convex) {}

    const std::vector<Vec3>& points() const { return points_; }
    void set_points(std::vector<Vec3> points) {
        points_ = std::move(points);
        fields_changed();
    }

    template <class D>
    static void describe(D& d) {
        describe_common<ConvexCollider>(d);
        d.field("points", &ConvexCollider::points_);
    }

private:
    std::vector<Vec3> points_;
};

// A simulated body. Its centre of mass is its object's origin. Bodies never fall asleep.
// A body with one collider centred on its own object uses continuous collision detection
// when it moves more than its inner diameter (a sphere's diameter, a box's smallest edge) in
// one step. A disabled RigidBody takes its
// colliders out of the world with it; destroying it leaves them static (or to the next
// body above). Its fields are set through setters, as a collider's are.
class RigidBody : public Component {
public:
    ~RigidBody() override;

    // Must be > 0; a non-positive or non-finite mass counts as 1e-7.
    float mass() const { return mass_; }
    void set_mass(float mass) {
        mass_ = mass;
        fields_changed();
    }
    // Linear: each step v *= 1 / (1 + drag x step).
    float drag() const { return drag_; }
    void set_drag(float drag) {
        drag_ = drag;
        fields_changed();
    }
    // Angular, the same way.
    float angular_drag() const { return angularDrag_; }
    void set_angular_drag(float drag) {
        angularDrag_ = drag;
        fields_changed();
    }
    // Moved by game code only; pushes dynamic bodies.
    bool is_kinematic() const { return isKinematic_; }
    void set_kinematic(bool kinematic) {
        isKinematic_ = kinematic;
        fields_changed();
    }

    // Before the body is in the world (scene fields, or set before the object is active)
    // these read and write the velocities the body will start with.
    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;  // radians per second
    void set_angular_velocity(const Vec3& w);
    // World position and rotation of the body: its object's pose.
    Vec3 position() const;
    Quat rotation() const;

    // Non-finite arguments are refused with one log line; nothing reaches the simulation.
    // Forces act on a body in the world only; kinematic bodies ignore them.
    void add_force(const Vec3& force, ForceMode mode = ForceMode::Force);
    void add_torque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // A push along the line from the explosion centre to the body's position, of strength
    // `force` x (1 - distance / radius), none at `radius` and beyond (radius 0: no falloff).
    // With an upwards modifier the direction is taken from a centre moved down (along -y)
    // by that much; the distance is always measured from `explosionCenter`. A body exactly
    // at the centre gets no push.
    void add_explosion_force(float force, const Vec3& explosionCenter, float radius,
                             float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // Moves the body to the pose at the next step: a teleport for a dynamic body (velocity
    // kept), a swept move for a kinematic one (it pushes what it meets). The object follows
    // after the step.
    void move_rotation(const Quat& rotation);
    void move_position(const Vec3& position);

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        d.field("mass", &RigidBody::mass_);
        d.field("drag", &RigidBody::drag_);
        d.field("angularDrag", &RigidBody::angularDrag_);
        d.field("isKinematic", &RigidBody::isKinematic_);
        d.field("velocity", &RigidBody::startVelocity_);
        d.field("angularVelocity", &RigidBody::startAngularVelocity_);
    }

private:
    friend class PhysicsWorld;
    void fields_changed();
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool isKinematic_ = false;
    PhysicsWorld* physics_ = nullptr;
    physics_detail::BodyRecord* record_ = nullptr;
    Vec3 startVelocity_{0.0f};
    Vec3 startAngularVelocity_{0.0f};
};

// What a component's on_collision_enter receives. Pointers stay valid for the whole frame,
// even if the other side is destroyed by an earlier callback of the same step.
struct Collision {
    GameObject* gameObject = nullptr;  // the other body's object, or the other collider's object
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other body, none for static colliders
    Collider* thisCollider = nullptr;  // the collider of the receiving side
    Vec3 point{0.0f};                  // a touching point, between the two surfaces
    Vec3 normal{0.0f};                 // unit, from the other side toward this one
    // This side's velocity minus the other's, at their centres, from before the step.
    Vec3 relativeVelocity{0.0f};
};

// A collider a sphere query found, with the body it belongs to (none for a static collider):
// what collider->attached_rigidbody() would give, without the walk.
struct OverlapHit {
    Collider* collider = nullptr;
    RigidBody* body = nullptr;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;  // from the start of the cast
};

struct PhysicsSettings {
    // Measured with bench/physics_step_bench.cpp (three gravity fields, small bodies): the
    // tree takes about half the axis sweep's time per step from 250 to 16,000 bodies.
    enum class Broadphase {
        Tree,       // Bullet's dynamic bounding-volume tree, leaves stretched along the motion
        AxisSweep,  // sorted axes bounded by the play area
    };
    Broadphase broadphase = Broadphase::Tree;
    // Half the edge of the cube the axis sweep covers, centred on the origin. Objects outside
    // still collide, but slowly.
    float worldHalfExtent = 1000.0f;
    // Most objects the axis sweep holds at once (bodies plus static colliders plus triggers on
    // bodies); more are refused with a log line.
    int maxObjects = 65536;
    // Pairs of overlapping bounds Bullet keeps contact data for without touching the heap;
    // beyond that each new pair allocates (about 1 KB of memory per pair, taken up front).
    int pairPoolSize = 8192;
    // Collision objects (bodies, static colliders, triggers on bodies) Bullet's world keeps
    // room for from the start; beyond that its list grows, taking a larger block from the
    // heap. The Blue Marble stage at its body limit holds about 1,100.
    int reservedObjects = 4096;
    // Most pairs of overlapping bounds between bodies the world keeps at once (about 2 KB of
    // memory each with their contact data). A pile that overlaps more, such as thousands of
    // bodies made on one point, is reported once on the log and goes on: beyond the budget
    // bodies that newly overlap pass through each other until pairs end and make room again.
    // Pairs of a body with a static collider (planets, scenery) are always kept: there are at
    // most a few per body. The Blue Marble stage at its body limit keeps about 200.
    int pairBudget = 16384;
};

// What the physics world has done so far, for tests and diagnostics.
struct PhysicsStats {
    // Times a body's shape, mass and trigger objects were built from its colliders: once per
    // body when it joins, again only when its colliders, kind or layer change.
    long long bodyBuilds = 0;
    // Times a body was taken out of the simulation (disabled, destroyed, or rebuilt while in
    // it); each costs a walk over every overlapping pair, so a load should cause none.
    long long bodyRemovals = 0;
    // Things the scene sync before each step and query brought over from the scene: a shape
    // rebuilt, a body re-massed, re-damped or teleported, a static collider moved, a collider
    // moved to another body. A scene that game code left alone adds none, however many steps
    // and queries run.
    long long syncUpdates = 0;
    // Colliders and bodies whose poses the scene sync read again because their object or one
    // above it changed transform, parent, layer or activation since the last sync; the others
    // cost it only a look at their fields. Steps alone, with no moves by game code, add none.
    long long syncPoseReads = 0;
    // Colliders and bodies whose fields the scene sync compared with what the world has: those
    // set through a setter since the last sync (the others have what they were built from).
    // Steps, queries and moved objects alone add none.
    long long syncFieldReads = 0;
    // Pulls the gravity fields applied so far, one per collider inside a field.
    long long pulls = 0;
    int pairs = 0;                   // overlapping pairs of bounds kept now
    bool pairBudgetReached = false;  // a pair between bodies was refused for the budget
};

class PhysicsWorld : public System {
public:
    // Joins the world's systems and registers as its PhysicsWorld service; leaves on
    // destruction (components still alive then are let go of).
    explicit PhysicsWorld(World& world, PhysicsSettings settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void set_gravity(const Vec3& g);  // reaches every existing body; non-finite is refused
    Vec3 gravity() const;

    // Which layers collide: 32 masks, bit b of entry a set when layer a touches layer b.
    // A body collides by its own object's layer; a static collider (or a trigger on a body)
    // by its collider's object's layer. Every layer touches every other by default.
    void set_collision_matrix(const std::array<uint32_t, 32>& matrix);
    bool layers_collide(int a, int b) const;
    // Whether queries return trigger colliders (true by default).
    bool queriesHitTriggers = true;

    // Every collider overlapping the sphere, on a layer in `layerMask` (the collider's own
    // object's layer, as the scene rules above bring it over); the colliders of one body
    // come out one by one. `out` is cleared first
    // and reused: no allocation once it is large enough. Returns the count.
    int overlap_sphere(const Vec3& center, float radius, uint32_t layerMask,
                       std::vector<Collider*>& out);
    // The same colliders in the same order, each with its body.
    int overlap_sphere(const Vec3& center, float radius, uint32_t layerMask,
                       std::vector<OverlapHit>& out);
    // A gravity field's pull: every body with colliders overlapping the sphere (on a layer in
    // `layerMask`, triggers on bodies included while queries hit triggers) gets, once for each
    // such collider, the acceleration `pull(context, offset)` gives for the offset of its
    // object's position from `center`, as add_force(..., ForceMode::Acceleration) would add
    // it: what a sphere query and a force per hit do, with the same sums.
    //
    // Asked for inside a fixed step, the pull is applied later, together with every other
    // field's of that step in one walk over the bodies: before the physics step, or before
    // anything that would change what it does (a force added, a body or collider enabled,
    // disabled or destroyed, a body's fields set, the scene sync); one asked for from a contact
    // callback, at the end of the step. `context` must stay valid until then, which the rest
    // of the step guarantees for a component. A body whose object
    // game code moves between the pull being asked for and applied, after some object had
    // already changed since the last sync, is pulled from where it was moved to. Outside a
    // fixed step the pull is applied at once. Fields that together reached under an eighth
    // of the bodies in their last pulls ask the broadphase instead of walking; PhysicsStats
    // counts the pulls.
    using Pull = Vec3 (*)(const void* context, const Vec3& offset);
    void pull_bodies(const Vec3& center, float radius, uint32_t layerMask, Pull pull,
                     const void* context);
    // The first collider on a layer in `layerMask` crossed by the segment start -> end.
    bool line_cast(const Vec3& start, const Vec3& end, uint32_t layerMask,
                   RaycastHit* hit = nullptr);
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit* hit = nullptr);

    void begin_frame() override;
    void fixed_step(float step) override;

    int body_count() const;      // bodies in the world
    int collider_count() const;  // enabled colliders in the world
    PhysicsStats stats() const;
    const PhysicsSettings& settings() const { return settings_; }

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class Collider;
    friend class RigidBody;
    World& world_;
    PhysicsSettings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
