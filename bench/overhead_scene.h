#pragma once
// The same crowd of orbiting bodies simulated twice: once by the game (the engine's physics
// world, its bodies and colliders, the planets' gravity field components) and once by a bare
// Bullet world built from the game's scene with the same bodies, shapes, masses, damping,
// continuous-collision settings, pools and broadphase, whose pull is a plain loop over its
// bodies. Both are stepped by hand, one fixed step at a time, so a caller can time each side
// and compare where their bodies are.
//
// Two scenes. The simple one: small spheres orbiting one planet. The crowded one, a stage as
// the player makes it: three planets whose fields overlap, a quarter of the bodies craft of
// two colliders (a hull box and a rocket capsule below it, one compound shape), bodies meeting
// the planets and each other, and a few strays drifting far out of every field, which stretch
// the broadphase's bounds to many times a field's reach.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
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
constexpr float kBodyRadius = 0.5f;  // a sphere collider's default radius

enum class Scene { Simple, Crowded };

inline const char* name_of(Scene scene) {
    return scene == Scene::Simple ? "simple" : "crowded";
}

// A planet: a static sphere of `radius` and a field of `reach` and `acceleration`.
struct Planet {
    eng::Vec3 centre;
    float radius;
    float reach;
    float acceleration;
    float share;  // of the orbiting bodies, around this planet
};

inline std::vector<Planet> planets_of(Scene scene) {
    if (scene == Scene::Simple)
        return {{eng::Vec3(0.0f), 20.0f, 300.0f, 7.0f, 1.0f}};
    // Each field overlaps the big one's: bodies between them feel two pulls.
    return {{eng::Vec3(0.0f), 20.0f, 300.0f, 7.0f, 0.6f},
            {eng::Vec3(330.0f, 30.0f, 0.0f), 12.0f, 200.0f, 5.0f, 0.25f},
            {eng::Vec3(-80.0f, -20.0f, 240.0f), 6.0f, 120.0f, 3.0f, 0.15f}};
}

// The crowded scene's strays: bodies this far out, drifting farther.
constexpr int kStrays = 8;
constexpr float kStrayDistance = 3000.0f;

// The craft's two colliders, as the launch decks' craft carry them.
const eng::Vec3 kHullSize(2.4f, 0.8f, 0.8f);
const eng::Vec3 kRocketAt(0.0f, -1.8f, 0.0f);
const eng::Vec3 kRocketCentre(0.0f, 0.25f, 0.0f);
constexpr float kRocketRadius = 0.5f;
constexpr float kRocketHeight = 3.3f;
constexpr float kCraftMass = 3500.0f;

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

// The game's side: the planets, each a static sphere with a gravity field, and `count` bodies
// on roughly circular orbits of random planes and radii, some eccentric enough to meet a
// planet or each other.
struct GameSide {
    Scene scene;
    eng::World world;
    eng::PhysicsWorld physics;
    std::vector<eng::GameObject*> planets;
    std::vector<eng::RigidBody*> bodies;
    std::vector<eng::GameObject*> rockets;  // each body's rocket child, none for a sphere

    explicit GameSide(int count, Scene scene = Scene::Simple)
        : scene(scene), physics(world, settings_for(count)) {
        static const bool registered = [] {
            register_game_components(eng::ComponentRegistry::global());
            return true;
        }();
        (void)registered;
        world.time().set_fixed_step(kStep);
        physics.set_gravity(eng::Vec3(0.0f));

        const std::vector<Planet> plan = planets_of(scene);
        for (const Planet& each : plan) {
            eng::GameObject* planet = world.create_object("Planet");
            planet->set_position(each.centre);
            planet->set_layer(15);
            // The collider's own radius is left at its default and the object scaled, so the
            // planet joins the world once, as the bare side's does: a collider whose radius
            // changes after it joined is put in again, which would order Bullet's pairs
            // differently.
            planet->set_local_scale(eng::Vec3(each.radius / 0.5f));
            planet->add_component<eng::SphereCollider>();
            auto* field = planet->add_component<Planet_Gravity_CS>();
            field->Planet_Transform = planet;
            set_field(*field, "gravityAcceleration", each.acceleration);
            set_field(*field, "gravityRadius", each.reach);
            set_field(*field, "forceCurve",
                      eng::Json::parse(R"({"keys": [{"time": 0, "value": 1, "in": -1, "out": -1},
                                                {"time": 1, "value": 0, "in": -1, "out": -1}]})"));
            planets.push_back(planet);
        }

        std::mt19937 random(12345);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), radius(35.0f, 280.0f);
        std::uniform_real_distribution<float> share(0.0f, 1.0f);
        const eng::Curve curve = field_curve();
        const bool crowded = scene == Scene::Crowded;
        const int strays = crowded ? std::min(kStrays, count) : 0;
        bodies.reserve(count);
        rockets.reserve(count);
        for (int i = 0; i < count; ++i) {
            eng::Vec3 axis(unit(random), unit(random), unit(random));
            eng::Vec3 out(unit(random), unit(random), unit(random));
            axis = glm::normalize(axis);
            out = glm::normalize(out - axis * glm::dot(out, axis));
            const bool stray = i >= count - strays;
            const bool craft = crowded && !stray && i % 4 == 3;
            size_t around = 0;
            if (crowded) {
                float pick = share(random);
                while (around + 1 < plan.size() && pick >= plan[around].share)
                    pick -= plan[around++].share;
            }
            const Planet& p = plan[around];
            eng::Vec3 at, velocity;
            if (stray) {
                at = out * (kStrayDistance * (1.0f + 0.3f * unit(random)));
                velocity = out * (2.0f + unit(random));
            } else {
                // The simple scene's radii as they always were; the crowded one's from just
                // above each planet's surface to near its field's edge.
                const float low = p.radius + 12.0f, high = 0.92f * p.reach;
                const float r =
                    crowded ? low + (high - low) * (0.5f + 0.5f * unit(random)) : radius(random);
                const float pull = p.acceleration * curve.evaluate(r * r / (p.reach * p.reach));
                const float speed = std::sqrt(pull * r) * (1.0f + 0.15f * unit(random));
                at = p.centre + out * r;
                velocity = glm::cross(axis, out) * speed;
            }
            // A craft is put together before it wakes, so each collider joins the world with its
            // own fields, as a craft made from a template does.
            eng::GameObject* o = world.create_object(craft ? "Craft" : "Body", nullptr, craft);
            o->set_position(at);
            o->set_layer(11);
            auto* rb = o->add_component<eng::RigidBody>();
            rb->set_velocity(velocity);
            eng::GameObject* rocket = nullptr;
            if (craft) {
                o->set_rotation(eng::angle_axis(180.0f * unit(random), axis));
                rb->set_mass(kCraftMass);
                o->add_component<eng::BoxCollider>()->set_size(kHullSize);
                rocket = world.create_object("Rocket", o);
                rocket->set_layer(11);
                rocket->set_local_position(kRocketAt);
                auto* capsule = rocket->add_component<eng::CapsuleCollider>();
                capsule->set_center(kRocketCentre);
                capsule->set_radius(kRocketRadius);
                capsule->set_height(kRocketHeight);
                world.finish_construction(*o);
            } else {
                o->add_component<eng::SphereCollider>();  // the default radius, kBodyRadius
            }
            bodies.push_back(rb);
            rockets.push_back(rocket);
        }
        physics.body_count();  // builds every body before the first step is timed
    }

    // One frame of exactly one fixed step: the fields' pulls, then the physics world's step.
    void step() { world.frame(kStep); }

    static void set_field(eng::Component& c, const char* field, const eng::Json& value) {
        const eng::ComponentType* type = eng::ComponentRegistry::global().type_of(c);
        eng::LoadContext ctx;
        ctx.world = &c.world();
        if (!type->field(field)->read(c, value, ctx).empty())
            std::abort();  // the scene's own field names are wrong
    }
};

inline btVector3 bt(const eng::Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btTransform pose_of(const eng::GameObject& o) {
    const eng::Vec3 p = o.position();
    const eng::Quat q = o.rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), bt(p));
}

// Bullet alone, built from the game's scene as it stands before its first step.
struct BareSide {
    // A planet's field as the bare loop reads it.
    struct Field {
        btVector3 centre;
        eng::Vec3 at;
        float reach, sqrRadius, acceleration;
    };
    // A craft's compound: a hull box on the body's origin and a rocket capsule below it.
    struct Craft {
        btCompoundShape shape{false};
        btTransform hull, rocket;  // in the body's frame
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btSphereShape>> planetShapes;
    std::vector<std::unique_ptr<btCollisionObject>> planets;
    std::vector<Field> fields;
    btSphereShape bodyShape{kBodyRadius};
    btBoxShape hullShape{bt(kHullSize * 0.5f)};
    btVector3 hullHalf = bt(kHullSize * 0.5f);
    float rocketHalfSegment = kRocketHeight * 0.5f - kRocketRadius;
    btCapsuleShape rocketShape{kRocketRadius, 2.0f * rocketHalfSegment};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<Craft>> craft;  // each body's, none for a sphere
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
        // A box's edges rounded as the game rounds them.
        const eng::Vec3 h = kHullSize * 0.5f;
        hullShape.setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));

        const std::vector<Planet> plan = planets_of(game.scene);
        for (size_t i = 0; i < plan.size(); ++i) {
            const eng::Vec3 c = game.planets[i]->position();
            const Planet& p = plan[i];
            fields.push_back({bt(c), c, p.reach, p.reach * p.reach, p.acceleration});
            planetShapes.push_back(std::make_unique<btSphereShape>(p.radius));
            auto planet = std::make_unique<btCollisionObject>();
            planet->setCollisionShape(planetShapes.back().get());
            planet->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
            planet->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(c)));
            planet->setActivationState(ISLAND_SLEEPING);
            dynamics.addCollisionObject(planet.get(), btBroadphaseProxy::StaticFilter,
                                        btBroadphaseProxy::AllFilter);
            planets.push_back(std::move(planet));
        }

        bodies.reserve(game.bodies.size());
        craft.reserve(game.bodies.size());
        for (size_t i = 0; i < game.bodies.size(); ++i) {
            const eng::RigidBody* rb = game.bodies[i];
            const float m = rb->mass();
            const btTransform bodyPose = pose_of(rb->game_object());
            std::unique_ptr<Craft> c;
            btCollisionShape* shape = &bodyShape;
            btVector3 inertia;
            if (const eng::GameObject* rocket = game.rockets[i]) {
                c = std::make_unique<Craft>();
                c->hull = btTransform::getIdentity();
                c->rocket = bodyPose.inverse() * pose_of(*rocket) *
                            btTransform(btQuaternion::getIdentity(), bt(kRocketCentre));
                c->shape.addChildShape(c->hull, &hullShape);
                c->shape.addChildShape(c->rocket, &rocketShape);
                c->shape.recalculateLocalAabb();
                shape = &c->shape;
                inertia = craft_inertia(m, c->rocket);
            } else {
                bodyShape.calculateLocalInertia(m, inertia);
            }
            btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, shape, inertia);
            auto b = std::make_unique<btRigidBody>(info);
            b->setWorldTransform(bodyPose);
            b->updateInertiaTensor();
            const eng::Vec3 v = rb->velocity();
            b->setLinearVelocity(bt(v));
            b->setActivationState(DISABLE_DEACTIVATION);
            b->setDamping(damping_for(rb->drag(), kStep), damping_for(rb->angular_drag(), kStep));
            if (!c) {
                b->setCcdMotionThreshold(2.0f * kBodyRadius);
                b->setCcdSweptSphereRadius(0.8f * kBodyRadius);
            }
            dynamics.addRigidBody(b.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
            bodies.push_back(std::move(b));
            craft.push_back(std::move(c));
        }
    }

    // A craft's inertia about its origin: the mass shared between hull and rocket by volume,
    // each part's own inertia turned into the body's frame and moved to its origin.
    btVector3 craft_inertia(float m, const btTransform& rocket) const {
        const btVector3 h = hullHalf;
        const float hullVolume = 8.0f * h.x() * h.y() * h.z();
        const float length = 2.0f * rocketHalfSegment;
        const float rocketVolume =
            eng::kPi * kRocketRadius * kRocketRadius * (length + 4.0f / 3.0f * kRocketRadius);
        const float total = hullVolume + rocketVolume;
        btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
        const btTransform parts[2] = {btTransform::getIdentity(), rocket};
        const float volumes[2] = {hullVolume, rocketVolume};
        const btCollisionShape* shapes[2] = {&hullShape, &rocketShape};
        for (int k = 0; k < 2; ++k) {
            const float mi = m * volumes[k] / total;
            btVector3 ii;
            shapes[k]->calculateLocalInertia(mi, ii);
            const btMatrix3x3& r = parts[k].getBasis();
            const btMatrix3x3 diag(ii.x(), 0, 0, 0, ii.y(), 0, 0, 0, ii.z());
            const btMatrix3x3 rotated = r * diag * r.transpose();
            const btVector3 d = parts[k].getOrigin();
            const float dd = d.dot(d);
            const btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                                    -d.y() * d.x(), dd - d.y() * d.y(), -d.y() * d.z(),
                                    -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
            for (int i = 0; i < 3; ++i)
                sum[i] += rotated[i] + shift[i] * mi;
        }
        btVector3 inertia(sum[0][0], sum[1][1], sum[2][2]);
        inertia.setMax(btVector3(1e-9f, 1e-9f, 1e-9f));
        return inertia;
    }

    // How many of the body's colliders reach into the field: a sphere by its centre, a
    // craft's hull box and rocket capsule each by its exact shape.
    int colliders_inside(const btRigidBody& b, const Craft* c, const Field& f) const {
        const btTransform& t = b.getWorldTransform();
        if (!c) {
            const float reach = f.reach + kBodyRadius;
            return (f.centre - t.getOrigin()).length2() <= reach * reach;
        }
        int n = 0;
        const btVector3 q = (t * c->hull).invXform(f.centre);
        btVector3 closest = q;
        closest.setMax(-hullHalf);
        closest.setMin(hullHalf);
        n += (q - closest).length2() <= f.reach * f.reach;
        const btVector3 r = (t * c->rocket).invXform(f.centre);
        const btVector3 onSegment(0, std::clamp(r.y(), -rocketHalfSegment, rocketHalfSegment), 0);
        const float reach = f.reach + kRocketRadius;
        n += (r - onSegment).length2() <= reach * reach;
        return n;
    }

    // Every field's pull on every body, once for each of its colliders inside, then one
    // Bullet step.
    void step() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& b = *bodies[i];
            const btVector3& o = b.getWorldTransform().getOrigin();
            for (const Field& f : fields) {
                const int n = colliders_inside(b, craft[i].get(), f);
                if (n == 0)
                    continue;
                const eng::Vec3 d = eng::Vec3(o.x(), o.y(), o.z()) - f.at;
                const float sqrDistance = glm::dot(d, d);
                const float k = curve.evaluate(std::clamp(sqrDistance / f.sqrRadius, 0.0f, 1.0f));
                const float distance = std::sqrt(sqrDistance);
                const eng::Vec3 u = distance > 0.00001f ? d / distance : eng::Vec3(0.0f);
                const eng::Vec3 a = u * (k * -f.acceleration);
                const btVector3 force = bt(a) / b.getInvMass();
                for (int k2 = 0; k2 < n; ++k2)
                    b.applyCentralForce(force);
            }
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
