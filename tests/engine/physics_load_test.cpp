// Loading many bodies: each is built for the simulation once, however its components arrive,
// and a pile that overlaps beyond the pair budget is reported once and keeps stepping.

#include <algorithm>
#include <set>

#include "tests/engine/physics_fixture.h"
#include "tests/support/headless_engine.h"

namespace {

using namespace physics_test;
using eng::Vec3;

class PhysicsLoad : public PhysicsFixture {};

// A world of its own with the given settings, for piles made on one point.
struct Pile {
    eng::World world;
    eng::PhysicsWorld physics;

    explicit Pile(eng::PhysicsSettings settings = {}) : physics(world, settings) {
        world.time().set_fixed_step(kStep);
        physics.set_gravity(Vec3(0.0f));
    }
    eng::GameObject* object(const char* name, Vec3 at, eng::GameObject* parent = nullptr) {
        eng::GameObject* o = world.create_object(name, parent);
        o->set_position(at);
        return o;
    }
    void sphere(eng::GameObject* o, float radius) {
        o->add_component<eng::SphereCollider>()->set_radius(radius);
    }
    eng::RigidBody* ball(Vec3 at) {
        eng::GameObject* o = object("Ball", at);
        auto* rb = o->add_component<eng::RigidBody>();
        sphere(o, 0.5f);
        return rb;
    }
};

// How the components of one body arrive, in the orders a scene file or game code gives them.
enum class Arrival { BodyThenCollider, ColliderThenBody, BodyThenChildColliders };

void add_body(Pile& p, Arrival arrival) {
    eng::GameObject* o = p.object("Body", Vec3(0.0f));
    switch (arrival) {
        case Arrival::BodyThenCollider:
            o->add_component<eng::RigidBody>();
            p.sphere(o, 0.5f);
            break;
        case Arrival::ColliderThenBody:
            p.sphere(o, 0.5f);
            o->add_component<eng::RigidBody>();
            break;
        case Arrival::BodyThenChildColliders:
            o->add_component<eng::RigidBody>();
            for (float x : {-0.5f, 0.5f})
                p.sphere(p.object("Part", Vec3(x, 0, 0), o), 0.4f);
            break;
    }
}

// Every removal from Bullet walks every overlapping pair, so bodies made on one point used to
// cost the square of their number to load: each collider joining took its body out and put
// it back. Now each body is built once, before the first step, and none leaves.
TEST(PhysicsPile, BodiesMadeOnOnePointAreEachBuiltOnceAndNeverTakenOut) {
    const struct {
        const char* what;
        Arrival arrival;
        int collidersPerBody;
    } cases[] = {
        {"body, then its collider", Arrival::BodyThenCollider, 1},
        {"collider, then its body", Arrival::ColliderThenBody, 1},
        {"body, then colliders on its children", Arrival::BodyThenChildColliders, 2},
    };
    constexpr int kBodies = 150;  // 11,175 pairs, within the default budget
    for (const auto& c : cases) {
        Pile p;
        for (int i = 0; i < kBodies; ++i)
            add_body(p, c.arrival);
        p.world.frame(kStep);
        const eng::PhysicsStats stats = p.physics.stats();
        EXPECT_EQ(stats.bodyBuilds, kBodies) << c.what;
        EXPECT_EQ(stats.bodyRemovals, 0) << c.what;
        EXPECT_EQ(p.physics.body_count(), kBodies) << c.what;
        EXPECT_EQ(p.physics.collider_count(), kBodies * c.collidersPerBody) << c.what;
    }
}

// The building waits, but what game code sees does not: counts, queries and forces act on a
// body made a moment ago as on one that has stepped.
TEST_F(PhysicsLoad, ABodyJustMadeIsCountedQueriedAndPushedAtOnce) {
    eng::RigidBody* rb = ball("Ball", Vec3(3, 0, 0), 0.5f, Vec3(0.0f), 4.0f);
    EXPECT_EQ(physics.body_count(), 1);
    EXPECT_EQ(physics.collider_count(), 1);
    EXPECT_EQ(overlap(Vec3(3, 0, 0), 0.1f).size(), 1u);

    eng::RigidBody* other = ball("Other", Vec3(-3, 0, 0), 0.5f, Vec3(0.0f), 4.0f);
    // An acceleration is the same whatever the mass: it must not see the unbuilt body's.
    other->add_force(Vec3(10, 0, 0), eng::ForceMode::Acceleration);
    rb->add_force(Vec3(10, 0, 0), eng::ForceMode::Force);
    step();
    EXPECT_NEAR(other->velocity().x, 10.0f * kStep, 1e-5f);
    EXPECT_NEAR(rb->velocity().x, 10.0f / 4.0f * kStep, 1e-5f);
}

// A world with a small pair budget, so a pile of a few dozen bodies outgrows it.
constexpr int kBudget = 50;

eng::PhysicsSettings small_budget(
    eng::PhysicsSettings::Broadphase broadphase = eng::PhysicsSettings::Broadphase::Tree) {
    eng::PhysicsSettings s;
    s.pairBudget = kBudget;
    s.broadphase = broadphase;
    return s;
}

TEST(PhysicsPairBudget, APileBeyondItIsReportedOnceAndKeepsStepping) {
    using Broadphase = eng::PhysicsSettings::Broadphase;
    for (Broadphase broadphase : {Broadphase::Tree, Broadphase::AxisSweep}) {
        SCOPED_TRACE(broadphase == Broadphase::Tree ? "tree" : "axis sweep");
        test::LogCapture log;
        Pile p(small_budget(broadphase));
        eng::World& world = p.world;
        // A planet under the pile: bodies meet it whatever the budget.
        eng::GameObject* planet = world.create_object("Planet");
        planet->add_component<eng::SphereCollider>()->set_radius(2.0f);
        auto* heard = planet->add_component<Recorder>();

        constexpr int kBodies = 40;  // 780 pairs among themselves
        std::vector<eng::RigidBody*> pile;
        for (int i = 0; i < kBodies; ++i)
            pile.push_back(p.ball(Vec3(0.0f)));
        for (int i = 0; i < 30; ++i)
            world.frame(kStep);
        EXPECT_EQ(world.time().frame_count(), 30u);

        const auto said = std::count_if(
            log.lines().begin(), log.lines().end(),
            [](const auto& line) { return line.find("pair budget") != std::string::npos; });
        EXPECT_EQ(said, 1);
        const eng::PhysicsStats stats = p.physics.stats();
        EXPECT_TRUE(stats.pairBudgetReached);
        EXPECT_LE(stats.pairs, kBudget + kBodies);
        for (eng::RigidBody* rb : pile)
            EXPECT_TRUE(eng::is_finite(rb->position()) && eng::is_finite(rb->velocity()));
        std::set<const eng::GameObject*> metPlanet;
        for (const Recorder::Event& e : heard->events)
            metPlanet.insert(e.otherObject);
        EXPECT_EQ(metPlanet.size(), static_cast<size_t>(kBodies));
    }
}

TEST(PhysicsPairBudget, APileWithinItSaysNothing) {
    test::LogCapture log;
    Pile p(small_budget());
    for (int i = 0; i < 10; ++i)  // 45 pairs
        p.ball(Vec3(0.0f));
    p.world.frame(kStep);
    EXPECT_FALSE(log.contains("pair budget"));
    EXPECT_FALSE(p.physics.stats().pairBudgetReached);
    EXPECT_EQ(p.physics.stats().pairs, 45);
}

}  // namespace
