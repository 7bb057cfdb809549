#pragma once
// Rigid-body physics over Bullet. Nothing here exposes a Bullet type.
//
// A RigidBody on an object, together with the enabled colliders on that object and on its
// descendants (down to the next RigidBody), forms one compound body. Colliders with no
// RigidBody above them are static; a static collider moved by game code (a turning planet)
// is moved in the physics world before the next step.
//
// Each fixed step: scene poses changed by game code are pushed to the physics world, one
// Bullet step of exactly the fixed step runs, body poses are written back to their objects,
// then new contacts (pairs touching now that did not touch in the last step, points at
// distance <= 0) are reported once to components on both objects, and triggers report the
// non-trigger colliders entering them. Forces added before the step act during it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

class RigidBody;
class PhysicsWorld;

enum class ForceMode {
    Force,           // mass x length / s^2, over the step
    Acceleration,    // length / s^2, over the step, whatever the mass
    Impulse,         // mass x length / s, at once
    VelocityChange,  // length / s, at once, whatever the mass
};

// Base of every collider shape.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0.0f};  // offset in the collider object's local frame

    // The body this collider belongs to (the nearest RigidBody on this object or above), or none.
    RigidBody* attached_rigidbody() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    // Internal: one shape per collider, owned by the physics world's implementation.
    struct ShapeData;
    ShapeData* shape_data() const { return shape_.get(); }

protected:
    virtual ShapeData* make_shape() const = 0;
    friend class PhysicsWorld;
    struct ShapeDeleter {
        void operator()(ShapeData*) const;
    };
    std::unique_ptr<ShapeData, ShapeDeleter> shape_;
    PhysicsWorld* physics_ = nullptr;
    RigidBody* body_ = nullptr;  // set while registered with a body
    int index_ = -1;             // index in the physics world's collider table
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

protected:
    ShapeData* make_shape() const override;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};

protected:
    ShapeData* make_shape() const override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, along `direction`
    int direction = 1;    // 0 = x, 1 = y, 2 = z

protected:
    ShapeData* make_shape() const override;
};

// A convex hull of points given in the collider object's local frame.
class ConvexCollider : public Collider {
public:
    std::vector<Vec3> points;

protected:
    ShapeData* make_shape() const override;
};

class RigidBody : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    bool isKinematic = false;

    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;  // radians per second
    void set_angular_velocity(const Vec3& w);
    // World position and rotation of the body (its object's pose).
    Vec3 position() const;
    Quat rotation() const;

    void add_force(const Vec3& force, ForceMode mode = ForceMode::Force);
    void add_torque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // A push away from `explosionCenter`, falling off linearly to none at `radius`; with an
    // upwards modifier the push is computed from a centre moved down by that much.
    void add_explosion_force(float force, const Vec3& explosionCenter, float radius,
                             float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // Turns the body to `rotation` during the next step (a kinematic-style move).
    void move_rotation(const Quat& rotation);
    void move_position(const Vec3& position);

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    struct BodyData;
    BodyData* body_data() const { return body_.get(); }

private:
    friend class PhysicsWorld;
    struct BodyDeleter {
        void operator()(BodyData*) const;
    };
    std::unique_ptr<BodyData, BodyDeleter> body_;
    PhysicsWorld* physics_ = nullptr;
};

struct Collision {
    GameObject* gameObject = nullptr;  // the other body's object, or the other collider's object
    Collider* collider = nullptr;      // the other collider
    RigidBody* rigidbody = nullptr;    // the other body, none for static colliders
    Collider* thisCollider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    Vec3 relativeVelocity{0.0f};
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    void set_gravity(const Vec3& g);  // reaches every existing body
    Vec3 gravity() const;

    // Which layers collide: 32 masks, bit b of entry a set when layer a touches layer b.
    void set_collision_matrix(const std::array<uint32_t, 32>& matrix);
    bool layers_collide(int a, int b) const;
    // Whether queries return trigger colliders (true by default).
    bool queriesHitTriggers = true;

    // Every collider overlapping the sphere, on a layer in `layerMask`; compound children
    // come out one by one. `out` is cleared first and reused: no allocation once it is large
    // enough. Returns the count.
    int overlap_sphere(const Vec3& center, float radius, uint32_t layerMask,
                       std::vector<Collider*>& out);
    // The first collider on a layer in `layerMask` crossed by the segment start -> end.
    bool line_cast(const Vec3& start, const Vec3& end, uint32_t layerMask,
                   RaycastHit* hit = nullptr);
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit* hit = nullptr);

    void fixed_step(float step) override;

    int body_count() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
