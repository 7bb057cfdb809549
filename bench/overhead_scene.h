#pragma once
// The same crowd of orbiting bodies simulated twice: once by the game (the engine's physics
// world, its bodies and colliders, the planet's gravity field component) and once by a bare
// Bullet world built from the game's scene with the same bodies, shapes, masses, damping,
// continuous-collision settings, pools and broadphase, whose pull is a plain loop over its
// bodies. Both are stepped by hand, one fixed step at a time, so a caller can time each side
// and compare where their bodies are.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Scripts/Game_Components.h"
#include "Scripts/Layer_Settings_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/curve.h"
#include "engine/core/world.h"
#include "engine/io/registry.h"
#include "engine/physics/physics.h"

namespace overhead {

constexpr float kStep = 0.02f;
constexpr float kPlanetRadius = 20.0f;
constexpr float kFieldRadius = 300.0f;
constexpr float kFieldAcceleration = 7.0f;
constexpr float kBodyRadius = 0.5f;  // a sphere collider's default radius

// The field's strength over the relative squared distance: full at the centre, none at the
// edge, as the game's planets draw it.
inline eng::Curve field_curve() {
    return eng::Curve::linear(0.0f, 1.0f, 1.0f, 0.0f);
}

// Bullet's damping coefficient for the game's drag over one step (see RigidBody::drag).
inline float damping_for(float drag, float dt) {
    if (!(drag > 0.0f) || !(dt > 0.0f))
        return 0.0f;
    return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

inline eng::PhysicsSettings settings_for(int bodies) {
    eng::PhysicsSettings s;
    s.pairPoolSize = std::max(8192, 2 * bodies);
    return s;
}

// The game's side: one planet with a static sphere and a gravity field, and `count` small
// spheres on roughly circular orbits of random planes and radii, some eccentric enough to
// meet the planet or each other.
struct GameSide {
    eng::World world;
    eng::PhysicsWorld physics;
    eng::GameObject* planet = nullptr;
    std::vector<eng::RigidBody*> bodies;

    explicit GameSide(int count) : physics(world, settings_for(count)) {
        static const bool registered = [] {
            register_game_components(eng::ComponentRegistry::global());
            return true;
        }();
        (void)registered;
        world.time().set_fixed_step(kStep);
        physics.set_gravity(eng::Vec3(0.0f));

        planet = world.create_object("Planet");
        planet->set_layer(15);
        // The collider's own radius is left at its default and the object scaled, so the
        // planet joins the world once, as the bare side's does: a collider whose radius changes
        // after it joined is put in again, which would order Bullet's pairs differently.
        planet->set_local_scale(eng::Vec3(kPlanetRadius / 0.5f));
        planet->add_component<eng::SphereCollider>();
        auto* field = planet->add_component<Planet_Gravity_CS>();
        field->Planet_Transform = planet;
        set_field(*field, "gravityAcceleration", kFieldAcceleration);
        set_field(*field, "gravityRadius", kFieldRadius);
        set_field(*field, "forceCurve",
                  eng::Json::parse(R"({"keys": [{"time": 0, "value": 1, "in": -1, "out": -1},
                                                {"time": 1, "value": 0, "in": -1, "out": -1}]})"));

        std::mt19937 random(12345);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), radius(35.0f, 280.0f);
        const eng::Curve curve = field_curve();
        bodies.reserve(count);
        for (int i = 0; i < count; ++i) {
            eng::Vec3 axis(unit(random), unit(random), unit(random));
            eng::Vec3 out(unit(random), unit(random), unit(random));
            axis = glm::normalize(axis);
            out = glm::normalize(out - axis * glm::dot(out, axis));
            const float r = radius(random);
            const float pull =
                kFieldAcceleration * curve.evaluate(r * r / (kFieldRadius * kFieldRadius));
            const float speed = std::sqrt(pull * r) * (1.0f + 0.15f * unit(random));
            eng::GameObject* o = world.create_object("Body");
            o->set_position(out * r);
            o->set_layer(11);
            auto* rb = o->add_component<eng::RigidBody>();
            o->add_component<eng::SphereCollider>();  // the default radius, kBodyRadius
            rb->set_velocity(glm::cross(axis, out) * speed);
            bodies.push_back(rb);
        }
        physics.body_count();  // builds every body before the first step is timed
    }

    // One frame of exactly one fixed step: the field's query and pull, then the physics
    // world's step.
    void step() { world.frame(kStep); }

    static void set_field(eng::Component& c, const char* field, const eng::Json& value) {
        const eng::ComponentType* type = eng::ComponentRegistry::global().type_of(c);
        eng::LoadContext ctx;
        ctx.world = &c.world();
        if (!type->field(field)->read(c, value, ctx).empty())
            std::abort();  // the scene's own field names are wrong
    }
};

// Bullet alone, built from the game's scene as it stands before its first step.
struct BareSide {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    btSphereShape planetShape{kPlanetRadius};
    btCollisionObject planet;
    btSphereShape bodyShape{kBodyRadius};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btVector3 centre{0, 0, 0};
    eng::Curve curve = field_curve();

    static btDefaultCollisionConstructionInfo pools(const eng::PhysicsSettings& s) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = std::max(s.pairPoolSize, 64);
        info.m_defaultMaxCollisionAlgorithmPoolSize = std::max(s.pairPoolSize, 64);
        return info;
    }

    explicit BareSide(const GameSide& game) : config(pools(game.physics.settings())) {
        broadphase.setVelocityPrediction(3.0f);
        dynamics.setGravity(btVector3(0, 0, 0));
        dynamics.setForceUpdateAllAabbs(false);

        const eng::Vec3 c = game.planet->position();
        centre = btVector3(c.x, c.y, c.z);
        planet.setCollisionShape(&planetShape);
        planet.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        planet.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
        planet.setActivationState(ISLAND_SLEEPING);
        dynamics.addCollisionObject(&planet, btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter);

        bodies.reserve(game.bodies.size());
        for (const eng::RigidBody* rb : game.bodies) {
            const float m = rb->mass();
            btVector3 inertia;
            bodyShape.calculateLocalInertia(m, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, &bodyShape, inertia);
            auto b = std::make_unique<btRigidBody>(info);
            const eng::Vec3 p = rb->position();
            const eng::Quat q = rb->rotation();
            b->setWorldTransform(
                btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z)));
            const eng::Vec3 v = rb->velocity();
            b->setLinearVelocity(btVector3(v.x, v.y, v.z));
            b->setActivationState(DISABLE_DEACTIVATION);
            b->setDamping(damping_for(rb->drag(), kStep), damping_for(rb->angular_drag(), kStep));
            b->setCcdMotionThreshold(2.0f * kBodyRadius);
            b->setCcdSweptSphereRadius(0.8f * kBodyRadius);
            dynamics.addRigidBody(b.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
            bodies.push_back(std::move(b));
        }
    }

    // The field's pull on every body whose sphere reaches into it, then one Bullet step.
    void step() {
        const float sqrRadius = kFieldRadius * kFieldRadius;
        const float reach = kFieldRadius + kBodyRadius;
        const eng::Vec3 c(centre.x(), centre.y(), centre.z());
        for (const auto& b : bodies) {
            const btVector3& o = b->getWorldTransform().getOrigin();
            if ((o - centre).length2() > reach * reach)
                continue;
            const eng::Vec3 d = eng::Vec3(o.x(), o.y(), o.z()) - c;
            const float sqrDistance = glm::dot(d, d);
            const float k = curve.evaluate(std::clamp(sqrDistance / sqrRadius, 0.0f, 1.0f));
            const float distance = std::sqrt(sqrDistance);
            const eng::Vec3 u = distance > 0.00001f ? d / distance : eng::Vec3(0.0f);
            const eng::Vec3 a = u * (k * -kFieldAcceleration);
            b->applyCentralForce(btVector3(a.x, a.y, a.z) / b->getInvMass());
        }
        dynamics.stepSimulation(kStep, 0, kStep);
    }
};

// The farthest any body of one side is from its twin on the other.
inline float largest_gap(const GameSide& game, const BareSide& bare) {
    float most = 0.0f;
    for (size_t i = 0; i < game.bodies.size(); ++i) {
        const eng::Vec3 p = game.bodies[i]->position();
        const btVector3& q = bare.bodies[i]->getWorldTransform().getOrigin();
        most = std::max(most, glm::length(p - eng::Vec3(q.x(), q.y(), q.z())));
    }
    return most;
}

}  // namespace overhead
