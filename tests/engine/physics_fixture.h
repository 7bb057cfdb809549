#pragma once
// A world with its physics and no content: objects, bodies and colliders made in code, one
// physics step per frame, and a component that records what contacts it heard of.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace physics_test {

constexpr float kStep = 0.02f;

// Records contact and trigger calls on its object; optionally acts inside them.
class Recorder : public eng::Component {
public:
    struct Event {
        bool trigger = false;
        eng::Collider* other = nullptr;
        eng::GameObject* otherObject = nullptr;
        eng::RigidBody* otherBody = nullptr;
        eng::Collider* self = nullptr;
        eng::Vec3 normal{0.0f};
        eng::Vec3 relativeVelocity{0.0f};
        uint64_t frame = 0;
        std::string receiver;   // this recorder's object
        std::string otherName;  // the other object's, readable after it is freed
    };
    std::vector<Event> events;
    // Also written here: a list the test owns outlives a recorder destroyed in a callback.
    std::vector<Event>* log = nullptr;
    std::function<void(Recorder&)> onEvent;

    void on_collision_enter(const eng::Collision& c) override {
        record({false, c.collider, c.gameObject, c.rigidbody, c.thisCollider, c.normal,
                c.relativeVelocity, world().time().frame_count(), game_object().name(),
                c.gameObject->name()});
    }
    void on_trigger_enter(eng::Collider& other) override {
        record({true, &other, &other.game_object(), other.attached_rigidbody(), nullptr,
                eng::Vec3(0.0f), eng::Vec3(0.0f), world().time().frame_count(),
                game_object().name(), other.game_object().name()});
    }

private:
    void record(const Event& e) {
        events.push_back(e);
        if (log)
            log->push_back(e);
        if (onEvent)
            onEvent(*this);
    }
};

struct PhysicsFixture : ::testing::Test {
    eng::World world;
    eng::PhysicsWorld physics{world};

    PhysicsFixture() {
        world.time().set_fixed_step(kStep);
        physics.set_gravity(eng::Vec3(0.0f));
    }

    eng::GameObject* object(const std::string& name, eng::Vec3 at = eng::Vec3(0.0f), int layer = 0,
                            eng::GameObject* parent = nullptr) {
        eng::GameObject* o = world.create_object(name, parent);
        o->set_position(at);
        o->set_layer(layer);
        return o;
    }
    eng::SphereCollider* sphere(eng::GameObject* o, float radius) {
        auto* c = o->add_component<eng::SphereCollider>();
        c->set_radius(radius);
        return c;
    }
    eng::BoxCollider* box(eng::GameObject* o, eng::Vec3 size) {
        auto* c = o->add_component<eng::BoxCollider>();
        c->set_size(size);
        return c;
    }
    eng::RigidBody* body(eng::GameObject* o, float mass = 1.0f,
                         eng::Vec3 velocity = eng::Vec3(0.0f)) {
        auto* rb = o->add_component<eng::RigidBody>();
        rb->set_mass(mass);
        rb->set_velocity(velocity);
        return rb;
    }
    // A body with one sphere collider: the common case of the game.
    eng::RigidBody* ball(const std::string& name, eng::Vec3 at, float radius = 0.5f,
                         eng::Vec3 velocity = eng::Vec3(0.0f), float mass = 1.0f, int layer = 0) {
        eng::GameObject* o = object(name, at, layer);
        eng::RigidBody* rb = body(o, mass, velocity);
        sphere(o, radius);
        return rb;
    }
    Recorder* recorder(eng::GameObject* o) { return o->add_component<Recorder>(); }

    // One frame of exactly one physics step.
    void step(int count = 1) {
        for (int i = 0; i < count; ++i)
            world.frame(kStep);
    }

    std::vector<eng::Collider*> overlap(eng::Vec3 centre, float radius, uint32_t mask = ~0u) {
        std::vector<eng::Collider*> out;
        physics.overlap_sphere(centre, radius, mask, out);
        return out;
    }
};

inline bool contains(const std::vector<eng::Collider*>& v, const eng::Collider* c) {
    return std::find(v.begin(), v.end(), c) != v.end();
}

}  // namespace physics_test
