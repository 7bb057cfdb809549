// What game code changes on a body's collider between steps (its fields, its object's scale,
// layer and place, its enabled flag, the body it sits under) reaches the next query and the
// next step, whatever shortcut the physics world keeps for bodies of one sphere or for objects
// it saw unchanged.

#include <functional>
#include <string>

#include "tests/engine/physics_fixture.h"

namespace {

using namespace physics_test;
using eng::Vec3;

// A ball body at the origin (layer 1, a sphere of radius 0.5 on the ball's own object or on a
// child object "Part") and a static probe sphere of radius 1 at x = 2 (layer 2): their
// surfaces are 0.5 apart.
struct Stage {
    eng::World world;
    eng::PhysicsWorld physics{world};
    eng::GameObject* ball = nullptr;
    eng::GameObject* part = nullptr;
    eng::GameObject* other = nullptr;  // a second body far above, at y = 50
    eng::SphereCollider* collider = nullptr;
    Recorder* probe = nullptr;

    explicit Stage(bool onChild) {
        world.time().set_fixed_step(kStep);
        physics.set_gravity(Vec3(0.0f));
        ball = world.create_object("Ball");
        ball->set_layer(1);
        ball->add_component<eng::RigidBody>();
        part = ball;
        if (onChild) {
            part = world.create_object("Part", ball);
            part->set_layer(1);
        }
        collider = part->add_component<eng::SphereCollider>();
        collider->radius = 0.5f;
        other = world.create_object("Other");
        other->set_position({0, 50, 0});
        other->add_component<eng::RigidBody>()->set_velocity({10, 0, 0});
        other->add_component<eng::SphereCollider>()->radius = 0.5f;
        eng::GameObject* p = world.create_object("Probe");
        p->set_position({2, 0, 0});
        p->set_layer(2);
        p->add_component<eng::SphereCollider>()->radius = 1.0f;
        probe = p->add_component<Recorder>();
        world.frame(kStep);
    }

    // The ball's collider, found by a sphere of radius 0.9 around the probe's centre
    // (reached once the collider's radius is over 1.1 or its centre is nearer).
    bool reaches_probe(uint32_t mask = 1u << 1) {
        std::vector<eng::Collider*> out;
        physics.overlap_sphere({2, 0, 0}, 0.9f, mask, out);
        return contains(out, collider);
    }
    bool probe_touched() const { return !probe->events.empty(); }
};

struct ChangeCase {
    const char* what;
    std::function<void(Stage&)> change;
    std::function<void(Stage&)> expect;  // after the next step
    bool childOnly = false;
};

TEST(PhysicsSync, ChangesToABodysColliderReachTheNextQueryAndStep) {
    const std::vector<ChangeCase> cases = {
        {"radius", [](Stage& s) { s.collider->radius = 1.2f; },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"centre off the body's origin",
         [](Stage& s) {
             s.collider->center = {0.8f, 0, 0};
         },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"scale of the collider's object", [](Stage& s) { s.part->set_local_scale(Vec3(2.4f)); },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"scale of the body's object", [](Stage& s) { s.ball->set_local_scale(Vec3(2.4f)); },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"layer of the collider's object", [](Stage& s) { s.part->set_layer(4); },
         [](Stage& s) {
             std::vector<eng::Collider*> out;
             s.physics.overlap_sphere({0, 0, 0}, 0.1f, 1u << 1, out);
             EXPECT_FALSE(contains(out, s.collider));
             s.physics.overlap_sphere({0, 0, 0}, 0.1f, 1u << 4, out);
             EXPECT_TRUE(contains(out, s.collider));
         }},
        {"made a trigger",
         [](Stage& s) {
             s.collider->isTrigger = true;
             s.physics.queriesHitTriggers = false;
         },
         [](Stage& s) {
             std::vector<eng::Collider*> out;
             s.physics.overlap_sphere({0, 0, 0}, 0.1f, ~0u, out);
             EXPECT_FALSE(contains(out, s.collider));
         }},
        {"radius, after this frame's query",
         [](Stage& s) {
             EXPECT_FALSE(s.reaches_probe());  // the world is brought up to date here
             s.collider->radius = 1.2f;
         },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"scale of an object above the body",
         [](Stage& s) {
             eng::GameObject* holder = s.world.create_object("Holder");
             s.ball->set_parent(holder);
             s.world.frame(kStep);
             holder->set_local_scale(Vec3(2.4f));
         },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"disabled", [](Stage& s) { s.collider->set_enabled(false); },
         [](Stage& s) {
             std::vector<eng::Collider*> out;
             s.physics.overlap_sphere({0, 0, 0}, 0.1f, ~0u, out);
             EXPECT_FALSE(contains(out, s.collider));
         }},
        {"enabled again with a new radius",
         [](Stage& s) {
             s.collider->set_enabled(false);
             s.world.frame(kStep);
             s.collider->radius = 1.2f;
             s.collider->set_enabled(true);
         },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"moved on the body",
         [](Stage& s) {
             s.part->set_local_position({0.8f, 0, 0});
         },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         },
         true},
        {"moved under another body", [](Stage& s) { s.part->set_parent(s.other, false); },
         [](Stage& s) {
             EXPECT_EQ(s.collider->attached_rigidbody(), s.other->get_component<eng::RigidBody>());
             std::vector<eng::Collider*> out;
             s.physics.overlap_sphere({0, 0, 0}, 0.1f, ~0u, out);
             EXPECT_FALSE(contains(out, s.collider));
             // It rides the other body, which moved 0.2 during the step.
             s.physics.overlap_sphere({0.2f, 50, 0}, 0.01f, 1u << 1, out);
             EXPECT_TRUE(contains(out, s.collider));
         },
         true},
    };
    for (const bool onChild : {false, true}) {
        for (const ChangeCase& c : cases) {
            if (c.childOnly && !onChild)
                continue;
            SCOPED_TRACE(std::string(c.what) + (onChild ? ", collider on a child" : ""));
            Stage s(onChild);
            ASSERT_FALSE(s.reaches_probe());
            ASSERT_FALSE(s.probe_touched());
            c.change(s);
            s.world.frame(kStep);
            c.expect(s);
        }
    }
}

TEST(PhysicsSync, ALayerChangeOnTheBodyReachesTheStepsPairFilter) {
    Stage s(false);
    std::array<uint32_t, 32> matrix;
    matrix.fill(~0u);
    matrix[1] &= ~(1u << 2);  // layer 1 passes through the probe's layer
    matrix[2] &= ~(1u << 1);
    s.physics.set_collision_matrix(matrix);
    s.collider->radius = 1.2f;  // overlapping the probe
    s.world.frame(kStep);
    EXPECT_FALSE(s.probe_touched());
    s.ball->set_layer(3);
    s.world.frame(kStep);
    EXPECT_TRUE(s.probe_touched());
}

TEST_F(PhysicsFixture, AnUnchangedSceneCostsNoSyncWork) {
    // A turning-free planet, a lone ball, a two-part craft with a trigger, a kinematic body and
    // a ball under a turned, scaled holder (its pose reads back through the holder, rounded).
    eng::GameObject* planet = object("Planet", {0, -30, 0});
    sphere(planet, 20.0f);
    ball("Ball", {0, 5, 0}, 0.5f, {3, 0, 1});
    eng::GameObject* craft = object("Craft", {10, 5, 0});
    body(craft, 2.0f, {0, 1, 2});
    eng::GameObject* wing = object("Wing", {11, 5, 0}, 0, craft);
    wing->set_rotation(eng::euler_to_rotation({0, 30, 10}));
    box(wing, {1, 0.2f, 0.5f});
    sphere(craft, 0.5f)->isTrigger = true;
    eng::GameObject* lift = object("Lift", {-10, 5, 0});
    body(lift)->isKinematic = true;
    box(lift, {1, 1, 1});
    eng::GameObject* holder = object("Holder", {0, 20, 0});
    holder->set_rotation(eng::euler_to_rotation({10, 20, 30}));
    holder->set_local_scale({1.5f, 0.7f, 1.1f});
    eng::GameObject* held = object("Held", {1, 20, 0}, 0, holder);
    body(held, 1.0f, {1, -0.5f, 0.25f});
    sphere(held, 0.3f);

    step();
    const long long settled = physics.stats().syncUpdates;
    const long long read = physics.stats().syncPoseReads;
    for (int i = 0; i < 200; ++i) {
        step();
        overlap({0, 5, 0}, 30.0f);
        eng::RaycastHit hit;
        physics.line_cast({0, 100, 0}, {0, -100, 0}, ~0u, &hit);
    }
    EXPECT_EQ(physics.stats().syncUpdates, settled) << "bodies moved by the steps alone";
    EXPECT_EQ(physics.stats().syncPoseReads, read) << "poses read again with nothing changed";

    planet->set_position({0, -31, 0});
    step();
    EXPECT_EQ(physics.stats().syncUpdates, settled + 1) << "one static collider moved";
}

}  // namespace
