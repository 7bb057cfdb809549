// Contacts and triggers: a new touching pair is reported once, to both sides, after the
// step; callbacks may destroy either side.

#include <algorithm>

#include "tests/engine/physics_fixture.h"

namespace {

using namespace physics_test;
using eng::Vec3;

class PhysicsContacts : public PhysicsFixture {};

size_t collisions(const Recorder& r) {
    return std::count_if(r.events.begin(), r.events.end(),
                         [](const auto& e) { return !e.trigger; });
}

TEST_F(PhysicsContacts, TouchingPairIsReportedOnceToBothSides) {
    // Closing at 10 units per second from 3 apart with radii 0.5: they meet in the 10th step.
    eng::RigidBody* a = ball("A", {-1.5f, 0, 0}, 0.5f, {5, 0, 0});
    eng::RigidBody* b = ball("B", {1.5f, 0, 0}, 0.5f, {-5, 0, 0});
    Recorder* ra = recorder(&a->game_object());
    Recorder* rb = recorder(&b->game_object());
    auto* ca = a->game_object().get_component<eng::SphereCollider>();
    auto* cb = b->game_object().get_component<eng::SphereCollider>();

    step(9);
    EXPECT_TRUE(ra->events.empty());
    step(60);  // they meet, then stay pressed together
    ASSERT_EQ(ra->events.size(), 1u);
    ASSERT_EQ(rb->events.size(), 1u);
    const Recorder::Event& ea = ra->events[0];
    EXPECT_FALSE(ea.trigger);
    EXPECT_EQ(ea.other, cb);
    EXPECT_EQ(ea.otherObject, &b->game_object());
    EXPECT_EQ(ea.otherBody, b);
    EXPECT_EQ(ea.self, ca);
    EXPECT_NEAR(ea.normal.x, -1.0f, 1e-3f) << "from the other side toward this one";
    EXPECT_NEAR(ea.relativeVelocity.x, 10.0f, 1e-3f) << "this side's velocity minus the other's";
    const Recorder::Event& eb = rb->events[0];
    EXPECT_EQ(eb.other, ca);
    EXPECT_EQ(eb.self, cb);
    EXPECT_NEAR(eb.normal.x, 1.0f, 1e-3f);
    EXPECT_EQ(ea.frame, eb.frame);
}

TEST_F(PhysicsContacts, RestingContactIsReportedOnce) {
    physics.set_gravity({0, -9.81f, 0});
    box(object("Floor", {0, -1, 0}), {20, 2, 20});
    eng::RigidBody* rb = ball("Ball", {0, 1, 0}, 0.5f);
    Recorder* r = recorder(&rb->game_object());
    step(300);  // lands after about 0.3 s, then rests for 5 s
    EXPECT_EQ(collisions(*r), 1u);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsContacts, AlmostTouchingIsNoContact) {
    // 0.01 apart: inside Bullet's contact distance, so it keeps a point, but not touching.
    box(object("Floor", {0, -1, 0}), {20, 2, 20});
    eng::RigidBody* rb = ball("Hover", {0, 0.51f, 0}, 0.5f);
    Recorder* r = recorder(&rb->game_object());
    step(10);
    EXPECT_TRUE(r->events.empty());
    rb->game_object().set_position({0, 0.49f, 0});
    step();
    EXPECT_EQ(collisions(*r), 1u);
}

// A craft-like box put down just above a static sphere (a planet) and pulled toward its
// centre, as a field pulls, with some speed along the surface. Where the pull holds it to the
// sphere, the physics stops it on the surface each step and the pair touches, however softly
// it came down and however fast it slides; one that rises off or hovers never touches.
TEST_F(PhysicsContacts, ABoxHeldOnASphereByItsPullTouchesItAndOneThatRisesOffDoesNot) {
    struct Case {
        const char* name;
        float gap;      // above the surface at the start
        float sinking;  // speed toward the centre at the start (negative: rising)
        float sliding;  // speed along the surface
        float pull;
        bool touches;
    };
    // Sphere 5 + the box's half height 0.25 apart by 5.25, pulled at 20: a speed along the
    // surface of about 10 keeps it in orbit there. A straight step along the surface leaves the
    // sphere curving away beneath the box, by a few thousandths at these speeds.
    const Case cases[] = {
        {"settles from rest just above", 0.002f, 0.0f, 0.0f, 20.0f, true},
        {"comes down softly and slides", 0.01f, 0.2f, 3.0f, 20.0f, true},
        {"slides at half the speed of orbit", 0.001f, 0.0f, 5.0f, 20.0f, true},
        {"slides just short of orbit", 0.001f, 0.0f, 9.0f, 20.0f, true},
        {"skims past rising", 0.004f, -1.0f, 12.0f, 20.0f, false},
        {"hovers with no pull", 0.004f, 0.0f, 0.0f, 0.0f, false},
    };
    constexpr float kRadius = 5.0f;
    const Vec3 size(1.0f, 0.5f, 0.5f);
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 centre(x, 0, 0);
        x += 40.0f;
        eng::GameObject* planet = object(std::string("Planet ") + c.name, centre);
        sphere(planet, kRadius);
        eng::GameObject* craft =
            object(std::string("Craft ") + c.name, centre + Vec3(0, kRadius + 0.25f + c.gap, 0));
        eng::RigidBody* rb = body(craft, 1.0f, {-c.sliding, -c.sinking, 0});
        box(craft, size);
        Recorder* r = recorder(craft);
        const uint64_t first = world.time().frame_count();
        float lowest = 1e30f;
        for (int i = 0; i < 30; ++i) {
            rb->add_force(-glm::normalize(rb->position() - centre) * c.pull,
                          eng::ForceMode::Acceleration);
            step();
            lowest = std::min(lowest, glm::length(rb->position() - centre) - kRadius);
        }
        if (c.touches) {
            ASSERT_EQ(collisions(*r), 1u) << "held on the surface all along";
            EXPECT_LE(r->events[0].frame - first, 3u) << "from its first steps on the surface";
            EXPECT_EQ(r->events[0].otherObject, planet);
            EXPECT_GT(lowest, 0.2f) << "held on the surface, not sunk into it";
        } else {
            EXPECT_EQ(collisions(*r), 0u);
        }
        world.destroy(craft);
        world.destroy(planet);
    }
}

TEST_F(PhysicsContacts, PairThatSeparatesAndTouchesAgainIsReportedAgain) {
    eng::GameObject* wall = object("Wall", {0, 0, 0});
    box(wall, {2, 2, 2});
    Recorder* rw = recorder(wall);
    eng::RigidBody* rb = ball("Ball", {3, 0, 0}, 0.5f);
    Recorder* r = recorder(&rb->game_object());

    // Teleported by game code into touch, away, and back.
    rb->game_object().set_position({1.4f, 0, 0});
    step();
    EXPECT_EQ(collisions(*r), 1u);
    EXPECT_EQ(collisions(*rw), 1u);
    rb->game_object().set_position({5, 0, 0});
    rb->set_velocity(Vec3(0.0f));
    step(3);
    EXPECT_EQ(collisions(*r), 1u);
    rb->game_object().set_position({1.4f, 0, 0});
    step();
    EXPECT_EQ(collisions(*r), 2u);
    EXPECT_EQ(collisions(*rw), 2u);
    EXPECT_EQ(r->events.back().otherBody, nullptr) << "the wall is static";
    EXPECT_EQ(r->events.back().otherObject, wall);
}

TEST_F(PhysicsContacts, CompoundChildReportsToTheBodyAndToItsOwnObject) {
    eng::GameObject* ship = object("Ship", {0, 0, 0});
    eng::RigidBody* rb = body(ship, 1.0f, {0, -10, 0});
    sphere(ship, 0.5f);
    eng::GameObject* leg = object("Leg", {0, 0, 0}, 0, ship);
    leg->set_local_position({0, -2, 0});
    eng::SphereCollider* foot = sphere(leg, 0.5f);
    Recorder* rShip = recorder(ship);
    Recorder* rLeg = recorder(leg);
    eng::GameObject* ground = object("Ground", {0, -4, 0});
    eng::BoxCollider* g = box(ground, {10, 1, 10});  // top at y = -3.5: the foot lands first
    step(20);
    ASSERT_EQ(collisions(*rShip), 1u);
    ASSERT_EQ(collisions(*rLeg), 1u);
    EXPECT_EQ(rShip->events[0].self, foot);
    EXPECT_EQ(rShip->events[0].other, g);
    EXPECT_EQ(rLeg->events[0].self, foot);
    EXPECT_GT(rb->position().y, -1.1f) << "the foot holds the ship up";
}

TEST_F(PhysicsContacts, StaticColliderMovedByGameCodeIsHitWhereItNowIs) {
    eng::RigidBody* rb = ball("Ball", {0, 0, 0}, 0.5f, {0, 0, 10});
    Recorder* r = recorder(&rb->game_object());
    eng::GameObject* door = object("Door", {50, 0, 3});
    box(door, {4, 4, 0.5f});
    step(5);
    door->set_position({0, 0, 3});  // swung into the ball's path
    step(30);
    ASSERT_EQ(collisions(*r), 1u);
    EXPECT_EQ(r->events[0].otherObject, door);
    EXPECT_LT(rb->position().z, 2.8f);
}

TEST_F(PhysicsContacts, LayerMatrixKeepsLayersApart) {
    std::array<uint32_t, 32> matrix;
    matrix.fill(~0u);
    matrix[3] &= ~(1u << 4);
    matrix[4] &= ~(1u << 3);
    physics.set_collision_matrix(matrix);
    EXPECT_FALSE(physics.layers_collide(3, 4));
    EXPECT_TRUE(physics.layers_collide(3, 3));

    box(object("Pane", {0, 0, 3}, 4), {4, 4, 0.5f});
    eng::RigidBody* ghost = ball("Ghost", {0, 0, 0}, 0.5f, {0, 0, 10}, 1.0f, 3);
    eng::RigidBody* solid = ball("Solid", {10, 0, 0}, 0.5f, {0, 0, 10}, 1.0f, 5);
    box(object("Pane2", {10, 0, 3}, 4), {4, 4, 0.5f});
    Recorder* rg = recorder(&ghost->game_object());
    Recorder* rs = recorder(&solid->game_object());
    step(60);
    EXPECT_TRUE(rg->events.empty());
    EXPECT_GT(ghost->position().z, 10.0f) << "passes through";
    EXPECT_EQ(collisions(*rs), 1u);
    EXPECT_LT(solid->position().z, 3.0f);

    // A body moved onto a layer that collides is filtered anew.
    ghost->game_object().set_layer(5);
    ghost->game_object().set_position({0, 0, -3});
    ghost->set_velocity({0, 0, 10});
    step(60);
    EXPECT_EQ(collisions(*rg), 1u);
}

TEST_F(PhysicsContacts, TriggerReportsABodyEnteringToBothSidesAndDoesNotStopIt) {
    eng::GameObject* zone = object("Zone", {0, 0, 5});
    eng::BoxCollider* z = box(zone, {4, 4, 2});
    z->set_trigger(true);
    Recorder* rz = recorder(zone);
    eng::RigidBody* rb = ball("Ball", {0, 0, 0}, 0.5f, {0, 0, 10});
    Recorder* r = recorder(&rb->game_object());
    auto* ball = rb->game_object().get_component<eng::SphereCollider>();
    step(100);
    ASSERT_EQ(rz->events.size(), 1u);
    EXPECT_TRUE(rz->events[0].trigger);
    EXPECT_EQ(rz->events[0].other, ball);
    EXPECT_EQ(rz->events[0].otherBody, rb);
    ASSERT_EQ(r->events.size(), 1u);
    EXPECT_TRUE(r->events[0].trigger);
    EXPECT_EQ(r->events[0].other, z);
    EXPECT_NEAR(rb->velocity().z, 10.0f, 1e-4f);
    EXPECT_GT(rb->position().z, 15.0f);

    // Two triggers never report each other; a trigger on a body meets static colliders.
    eng::GameObject* probe = object("Probe", {20, 0, 0});
    body(probe, 1.0f, {0, 0, 10});
    sphere(probe, 0.5f)->set_trigger(true);
    Recorder* rp = recorder(probe);
    eng::GameObject* other = object("OtherZone", {20, 0, 3});
    box(other, {2, 2, 1})->set_trigger(true);
    box(object("Post", {20, 0, 6}), {2, 2, 1});
    step(50);
    ASSERT_EQ(rp->events.size(), 1u);
    EXPECT_EQ(rp->events[0].otherObject->name(), "Post");
}

TEST_F(PhysicsContacts, DestroyingItselfInsideTheCallbackIsSafeAndTheOtherSideStillHears) {
    eng::RigidBody* a = ball("A", {-1.5f, 0, 0}, 0.5f, {5, 0, 0});
    eng::RigidBody* b = ball("B", {1.5f, 0, 0}, 0.5f, {-5, 0, 0});
    std::vector<Recorder::Event> heard;
    int bodiesAfterFirst = -1;
    for (eng::RigidBody* rb : {a, b}) {
        Recorder* r = recorder(&rb->game_object());
        r->log = &heard;
        r->onEvent = [&](Recorder& self) {
            world.destroy(&self.game_object());
            if (bodiesAfterFirst < 0)
                bodiesAfterFirst = physics.body_count();
        };
    }
    eng::GameObject* aObject = &a->game_object();
    eng::GameObject* bObject = &b->game_object();
    step(20);
    // Both spacecraft break up and each names the other.
    ASSERT_EQ(heard.size(), 2u);
    for (const Recorder::Event& e : heard)
        EXPECT_EQ(e.otherObject, e.receiver == "A" ? bObject : aObject) << e.receiver;
    EXPECT_NE(heard[0].receiver, heard[1].receiver);
    EXPECT_EQ(bodiesAfterFirst, 1) << "a destroyed body leaves the world at once";
    EXPECT_EQ(physics.body_count(), 0);
    step(5);
    EXPECT_EQ(physics.collider_count(), 0);
}

TEST_F(PhysicsContacts, DestroyingTheOtherSideInsideTheCallbackStopsItsCall) {
    eng::RigidBody* a = ball("A", {-1.5f, 0, 0}, 0.5f, {5, 0, 0});
    eng::RigidBody* b = ball("B", {1.5f, 0, 0}, 0.5f, {-5, 0, 0});
    // A third body reaching A in the same step, so a destroyed side is also part of a later
    // pair of the same batch.
    eng::RigidBody* c = ball("C", {-0.5f, 1.05f, 0}, 0.5f, {0, -2.5f, 0});
    std::vector<Recorder::Event> heard;
    for (eng::RigidBody* rb : {a, b, c}) {
        Recorder* r = recorder(&rb->game_object());
        r->log = &heard;
        // Whoever hears first removes the other side; a removed side gets no call at all.
        r->onEvent = [&](Recorder& self) { world.destroy(self.events.back().otherObject); };
    }
    step(20);
    ASSERT_FALSE(heard.empty());
    for (size_t i = 0; i < heard.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            EXPECT_NE(heard[i].receiver, heard[k].otherName)
                << heard[i].receiver << " was destroyed before it heard";
    step(20);  // the survivors carry on
    EXPECT_LE(physics.body_count(), 2);
}

TEST_F(PhysicsContacts, DisablingACollidingColliderInsideTheCallbackTakesEffectAtOnce) {
    eng::GameObject* wall = object("Wall", {0, 0, 3});
    box(wall, {4, 4, 0.5f});
    eng::RigidBody* rb = ball("Ball", {0, 0, 0}, 0.5f, {0, 0, 10});
    Recorder* r = recorder(&rb->game_object());
    r->onEvent = [&](Recorder& self) {
        self.game_object().get_component<eng::SphereCollider>()->set_enabled(false);
    };
    step(30);
    EXPECT_EQ(r->events.size(), 1u);
    EXPECT_EQ(physics.collider_count(), 1) << "only the wall";
    // With no collider the body no longer meets the wall and drifts on.
    rb->set_velocity({0, 0, 10});
    step(30);
    EXPECT_GT(rb->position().z, 4.0f);
}

TEST_F(PhysicsContacts, FastSmallBodyDoesNotTunnelThroughAThinWall) {
    box(object("Sheet", {0, 0, 10}), {10, 10, 0.1f});
    // 200 units per second: 4 units a step, forty times its radius.
    eng::RigidBody* rb = ball("Pellet", {0, 0, 0}, 0.1f, {0, 0, 200});
    Recorder* r = recorder(&rb->game_object());
    step(10);
    EXPECT_LT(rb->position().z, 10.0f);
    EXPECT_EQ(collisions(*r), 1u);
}

}  // namespace

// Pairs that start touching in the same step are told in the order their colliders were made
// in this world, whatever objects were made and freed before and in whatever order their
// handle slots are handed out again, so a stage plays the same after any other.
TEST_F(PhysicsContacts, PairsMeetingInOneStepAreToldInTheOrderTheyWereMade) {
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "after freed objects" : "fresh");
        eng::World w;
        eng::PhysicsWorld p{w};
        w.time().set_fixed_step(kStep);
        p.set_gravity(eng::Vec3(0.0f));
        if (scrambled) {
            std::vector<eng::GameObject*> old;
            for (int i = 0; i < 12; ++i) {
                old.push_back(w.create_object("Old"));
                old.back()->add_component<eng::SphereCollider>();
            }
            for (eng::GameObject* o : old)
                w.destroy(o);
            w.frame(kStep);
            // The freed slots handed out in the opposite order: the objects made next get
            // them highest first.
            auto slots = w.handles().order();
            std::reverse(slots.free.begin(), slots.free.end());
            ASSERT_TRUE(w.handles().restore_order(slots));
        }
        std::vector<Recorder::Event> told;
        const char* pairs[] = {"First", "Second", "Third"};
        for (int k = 0; k < 3; ++k) {
            for (float side : {-1.0f, 1.0f}) {
                eng::GameObject* o = w.create_object(pairs[k]);
                o->set_position({1.5f * side, 0, 10.0f * static_cast<float>(k)});
                auto* rb = o->add_component<eng::RigidBody>();
                rb->set_velocity({-5.0f * side, 0, 0});
                o->add_component<eng::SphereCollider>()->set_radius(0.5f);
                o->add_component<Recorder>()->log = &told;
            }
        }
        for (int i = 0; i < 12; ++i)
            w.frame(kStep);
        ASSERT_EQ(told.size(), 6u);
        const char* order[] = {"First", "First", "Second", "Second", "Third", "Third"};
        for (size_t i = 0; i < told.size(); ++i)
            EXPECT_EQ(told[i].receiver, order[i]) << "call " << i;
    }
}
