// Sphere overlaps and line casts against every collider shape, with answers worked out by
// hand: just touching counts, just missing does not.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/log.h"
#include "tests/engine/physics_fixture.h"

namespace {

using namespace physics_test;
using eng::Vec3;

struct OverlapCase {
    const char* what;
    Vec3 centre;
    float radius;
    bool hit;
};

class PhysicsQueries : public PhysicsFixture {
protected:
    void expect_cases(const eng::Collider* target, const std::vector<OverlapCase>& cases) {
        for (const OverlapCase& c : cases) {
            const auto found = overlap(c.centre, c.radius);
            EXPECT_EQ(contains(found, target), c.hit) << c.what;
        }
    }
};

TEST_F(PhysicsQueries, SphereAgainstSphereCollider) {
    // Radius 0.5 on an object scaled 2 on its largest axis: radius 1 at (10, 0, 0).
    eng::GameObject* o = object("Ball", {10, 0, 0});
    o->set_local_scale({2, 1, 0.5f});
    eng::SphereCollider* s = sphere(o, 0.5f);
    expect_cases(s, {
                        {"centres 10 apart, radii 9 + 1: just touching", {0, 0, 0}, 9.0f, true},
                        {"radii 8.99 + 1: just missing", {0, 0, 0}, 8.99f, false},
                        {"query inside the collider", {10.2f, 0, 0}, 0.01f, true},
                        {"far along another axis", {10, 5, 0}, 3.9f, false},
                    });
}

TEST_F(PhysicsQueries, SphereAgainstRotatedBox) {
    // Half extents (1, 2, 3), turned 90 degrees about y: local z lies along world x, so the box
    // reaches x = +-3, y = +-2, z = 20 +- 1.
    eng::GameObject* o = object("Crate", {0, 0, 20});
    o->set_rotation(eng::angle_axis(90.0f, eng::up_axis()));
    eng::BoxCollider* b = box(o, {2, 4, 6});
    const float corner = std::sqrt(2.0f);  // from (4, 3) to the corner (3, 2)
    expect_cases(b, {
                        {"face x = 3 at distance 2", {5, 0, 20}, 2.0f, true},
                        {"face x = 3, radius 1.99", {5, 0, 20}, 1.99f, false},
                        {"face z = 21 at distance 1", {0, 0, 22}, 1.0f, true},
                        {"face z = 21, radius 0.99 (an unturned box would reach z = 23)",
                         {0, 0, 22},
                         0.99f,
                         false},
                        {"edge (3, 2) at distance sqrt 2", {4, 3, 20}, corner + 1e-3f, true},
                        {"edge (3, 2), just short", {4, 3, 20}, corner - 1e-2f, false},
                        {"centre inside", {0, 0, 20}, 0.1f, true},
                    });
}

TEST_F(PhysicsQueries, SphereAgainstCapsuleAlongItsAxis) {
    // Radius 0.5, 4 end to end along x: cap centres at x = +-1.5, at y = 10.
    eng::GameObject* o = object("Pill", {0, 10, 0});
    auto* c = o->add_component<eng::CapsuleCollider>();
    c->set_radius(0.5f);
    c->set_height(4.0f);
    c->set_direction(0);
    expect_cases(c, {
                        {"beyond the end cap: 1.5 from the cap centre", {3, 10, 0}, 1.0f, true},
                        {"beyond the end cap, radius 0.99", {3, 10, 0}, 0.99f, false},
                        {"beside the middle: 2 from the axis", {0, 12, 0}, 1.5f, true},
                        {"beside the middle, radius 1.49 (a capsule along y would be hit)",
                         {0, 12, 0},
                         1.49f,
                         false},
                        {"beside the cap centre", {1.5f, 10, 2}, 1.5f, true},
                    });
}

TEST_F(PhysicsQueries, SphereAgainstConvexHull) {
    // A cube of half edge 1 given as a hull at (0, -10, 0); the hull is rounded by a margin of
    // at most 0.02.
    eng::GameObject* o = object("Rock", {0, -10, 0});
    auto* h = o->add_component<eng::ConvexCollider>();
    std::vector<Vec3> corners;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f})
                corners.push_back({x, y, z});
    h->set_points(corners);
    expect_cases(h, {
                        {"face z = 1 at distance 2", {0, -10, 3}, 2.0f, true},
                        {"face z = 1, radius 1.95", {0, -10, 3}, 1.95f, false},
                        {"centre inside", {0.5f, -10.5f, 0}, 0.1f, true},
                    });
}

TEST_F(PhysicsQueries, CompoundChildrenAreTestedOneByOne) {
    // Body at z = -50 turned half round, its child 10 ahead in its own frame: the child sits at
    // z = -60. A query near the child but 20 from the body's centre finds the child only.
    eng::GameObject* root = object("Ship", {0, 0, -50});
    root->set_rotation(eng::angle_axis(180.0f, eng::up_axis()));
    eng::RigidBody* rb = body(root);
    eng::SphereCollider* hull = sphere(root, 1.0f);
    eng::GameObject* nose = object("Nose", {0, 0, 0}, 5, root);
    nose->set_local_position({0, 0, 10});
    eng::SphereCollider* tip = sphere(nose, 1.0f);
    ASSERT_EQ(rb->game_object().get_component<eng::SphereCollider>(), hull);

    auto found = overlap({0, 0, -70}, 9.0f);  // 10 from the tip, 20 from the body
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], tip);
    EXPECT_EQ(found[0]->attached_rigidbody(), rb);
    EXPECT_TRUE(overlap({0, 0, -70}, 8.99f).empty());

    found = overlap({0, 0, -55}, 5.0f);  // reaches both
    EXPECT_EQ(found.size(), 2u);
    // The child's own layer decides, not the body's.
    found = overlap({0, 0, -55}, 5.0f, 1u << 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], tip);
    found = overlap({0, 0, -55}, 5.0f, ~(1u << 5));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], hull);
}

TEST_F(PhysicsQueries, LayerMaskTriggersAndEnableFlagsFilterAtOnce) {
    eng::GameObject* a = object("A", {0, 0, 0}, 3);
    eng::SphereCollider* sa = sphere(a, 1.0f);
    eng::GameObject* t = object("Zone", {0, 0, 0}, 4);
    eng::SphereCollider* st = sphere(t, 1.0f);
    st->set_trigger(true);

    EXPECT_EQ(overlap({0, 0, 0}, 1.0f).size(), 2u);
    EXPECT_EQ(overlap({0, 0, 0}, 1.0f, ~(1u << 3)), std::vector<eng::Collider*>{st});
    physics.queriesHitTriggers = false;
    EXPECT_EQ(overlap({0, 0, 0}, 1.0f), std::vector<eng::Collider*>{sa});
    physics.queriesHitTriggers = true;

    // No step in between: disabling, deactivating and destroying take effect at once.
    sa->set_enabled(false);
    EXPECT_EQ(overlap({0, 0, 0}, 1.0f), std::vector<eng::Collider*>{st});
    sa->set_enabled(true);
    EXPECT_EQ(overlap({0, 0, 0}, 1.0f).size(), 2u);
    t->set_active(false);
    EXPECT_EQ(overlap({0, 0, 0}, 1.0f), std::vector<eng::Collider*>{sa});
    world.destroy(a);
    EXPECT_TRUE(overlap({0, 0, 0}, 1.0f).empty());
    EXPECT_EQ(physics.collider_count(), 0);
}

TEST_F(PhysicsQueries, FieldAndScaleChangesReachTheNextQueryAfterAStep) {
    eng::GameObject* o = object("Ball", {10, 0, 0});
    eng::SphereCollider* s = sphere(o, 1.0f);
    EXPECT_TRUE(overlap({0, 0, 0}, 8.5f).empty());
    s->set_radius(2.0f);
    step();
    EXPECT_EQ(overlap({0, 0, 0}, 8.5f).size(), 1u);
    o->set_local_scale({0.5f, 0.5f, 0.5f});  // radius 1 again
    step();
    EXPECT_TRUE(overlap({0, 0, 0}, 8.5f).empty());
    s->set_radius(std::nanf(""));
    step();
    EXPECT_TRUE(overlap({10, 0, 0}, 1.0f).empty()) << "a broken shape leaves the world";
    s->set_radius(1.0f);
    step();
    EXPECT_EQ(overlap({10, 0, 0}, 1.0f).size(), 1u);
}

TEST_F(PhysicsQueries, StaticColliderMovedByGameCodeIsFoundWhereItIsNow) {
    eng::GameObject* o = object("Planet", {0, 0, 0});
    eng::SphereCollider* s = sphere(o, 2.0f);
    EXPECT_EQ(overlap({0, 0, 0}, 0.5f).size(), 1u);
    o->set_position({100, 0, 0});
    EXPECT_TRUE(overlap({0, 0, 0}, 0.5f).empty());
    EXPECT_EQ(overlap({100, 0, 0}, 0.5f), std::vector<eng::Collider*>{s});
    // A moved parent carries it too.
    eng::GameObject* pivot = object("Pivot");
    o->set_parent(pivot);
    pivot->set_position({0, 50, 0});
    EXPECT_EQ(overlap({100, 50, 0}, 0.5f).size(), 1u);
}

TEST_F(PhysicsQueries, BodiesAreFoundWhereTheStepLeftThem) {
    eng::RigidBody* rb = ball("Mover", {0, 0, 0}, 0.5f, {50, 0, 0});
    step(10);  // 10 steps at 50 units per second: x = 10
    EXPECT_NEAR(rb->position().x, 10.0f, 1e-3f);
    EXPECT_EQ(overlap({10, 0, 0}, 0.1f).size(), 1u);
    EXPECT_TRUE(overlap({0, 0, 0}, 0.1f).empty());
    // A body teleported by game code is found at its new place by the next query after a frame.
    rb->game_object().set_position({-30, 0, 0});
    world.frame(0.0f);
    EXPECT_EQ(overlap({-30, 0, 0}, 0.1f).size(), 1u);
}

TEST_F(PhysicsQueries, LineCastFindsTheNearestColliderOnTheMask) {
    eng::GameObject* wall = object("Wall", {0, 0, 10}, 2);
    eng::BoxCollider* w = box(wall, {4, 4, 2});  // front face at z = 9
    eng::GameObject* near = object("Post", {0, 0, 5}, 3);
    eng::SphereCollider* post = sphere(near, 1.0f);  // front at z = 4

    eng::RaycastHit hit;
    ASSERT_TRUE(physics.line_cast({0, 0, 0}, {0, 0, 20}, ~0u, &hit));
    EXPECT_EQ(hit.collider, post);
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    ASSERT_TRUE(physics.line_cast({0, 0, 0}, {0, 0, 20}, 1u << 2, &hit));
    EXPECT_EQ(hit.collider, w);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(physics.line_cast({0, 0, 0}, {0, 0, 8.9f}, 1u << 2)) << "ends short of the wall";
    EXPECT_FALSE(physics.line_cast({0, 0, 0}, {0, 0, 20}, 1u << 7));
    EXPECT_FALSE(physics.line_cast({3, 0, 0}, {3, 0, 20}, ~0u)) << "passes beside both";
    EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, eng::kInfinity, 1u << 2, &hit));
    EXPECT_EQ(hit.collider, w);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 0}, 10.0f, ~0u)) << "no direction";
}

TEST_F(PhysicsQueries, LineCastReportsTheCompoundChildItHits) {
    eng::GameObject* root = object("Ship", {0, 0, 0});
    body(root);
    sphere(root, 1.0f);
    eng::GameObject* wing = object("Wing", {0, 0, 0}, 0, root);
    wing->set_local_position({5, 0, 0});
    eng::BoxCollider* wb = box(wing, {2, 2, 2});
    eng::RaycastHit hit;
    ASSERT_TRUE(physics.line_cast({5, 10, 0}, {5, -10, 0}, ~0u, &hit));
    EXPECT_EQ(hit.collider, wb);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
}

TEST(PhysicsCapacity, AxisSweepRefusesObjectsBeyondItsCapacityWithALogLine) {
    std::vector<std::string> lines;
    auto previous = eng::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
    {
        eng::World world;
        eng::PhysicsSettings settings;
        settings.broadphase = eng::PhysicsSettings::Broadphase::AxisSweep;
        settings.maxObjects = 16;
        eng::PhysicsWorld physics(world, settings);
        for (int i = 0; i < 20; ++i) {
            eng::GameObject* o = world.create_object("Ball" + std::to_string(i));
            o->set_position({i * 3.0f, 0, 0});
            o->add_component<eng::RigidBody>();
            o->add_component<eng::SphereCollider>();
        }
        for (int i = 0; i < 5; ++i)
            world.frame(kStep);
        // 14 fit (two places are kept spare); each of the other six is named once.
        EXPECT_EQ(physics.body_count(), 14);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_NE(lines[0].find("Ball14"), std::string::npos) << lines[0];
        // Room made by a removal is taken by the next body to come.
        world.destroy(world.find("Ball0"));
        world.create_object("Late")->add_component<eng::RigidBody>();
        EXPECT_EQ(physics.body_count(), 14);
        std::vector<eng::Collider*> out;
        EXPECT_EQ(physics.overlap_sphere({0, 0, 0}, 100.0f, ~0u, out), 13);
    }
    eng::set_log_sink(previous);
}

TEST_F(PhysicsQueries, NonFiniteQueriesFindNothing) {
    sphere(object("Ball"), 1.0f);
    const float nan = std::nanf("");
    EXPECT_TRUE(overlap({nan, 0, 0}, 1.0f).empty());
    EXPECT_TRUE(overlap({0, 0, 0}, nan).empty());
    EXPECT_FALSE(physics.line_cast({0, 0, -5}, {0, nan, 5}, ~0u));
    EXPECT_FALSE(physics.raycast({0, 0, -5}, {0, 0, 1}, nan, ~0u));
}

}  // namespace

namespace {

TEST_F(PhysicsQueries, HitsWithBodiesListTheSameCollidersEachWithItsBody) {
    sphere(object("Planet", {0, 0, 0}), 2.0f);
    ball("Ball", {3, 0, 0});
    eng::GameObject* craft = object("Craft", {0, 3, 0});
    body(craft);
    box(object("Wing", {1, 3, 0}, 0, craft), {1, 1, 1});
    sphere(craft, 0.5f);
    eng::GameObject* zone = object("Zone", {0, -3, 0});
    body(zone);
    sphere(zone, 0.5f)->set_trigger(true);
    step();

    const std::vector<eng::Collider*> colliders = overlap({0, 0, 0}, 10.0f);
    std::vector<eng::OverlapHit> hits;
    EXPECT_EQ(physics.overlap_sphere({0, 0, 0}, 10.0f, ~0u, hits), 5);
    ASSERT_EQ(hits.size(), colliders.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].collider, colliders[i]);
        EXPECT_EQ(hits[i].body, colliders[i]->attached_rigidbody())
            << colliders[i]->game_object().name();
    }
    // Everything but the planet belongs to a body.
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const auto& h) { return h.body; }), 4);
}

// A field's pull through pull_bodies against the same pull made from a sphere query and one
// add_force per hit, on two copies of one scene: every body must end with the same velocity,
// bit for bit, whatever kind of body it is and whatever game code did before the pull.
struct PullScene {
    eng::World world;
    eng::PhysicsWorld physics{world};
    std::vector<eng::RigidBody*> bodies;
    eng::GameObject* mover = nullptr;     // moved by game code between a query and the pull
    eng::GameObject* carrier = nullptr;   // turned parent of a body
    eng::GameObject* deepTank = nullptr;  // moved to a layer the field leaves out

    // wide: a crowd far out of the field's reach leaves it reaching under an eighth of the
    // bodies, which the pull then finds through the broadphase; otherwise it walks every body.
    explicit PullScene(bool wide) {
        world.time().set_fixed_step(kStep);
        physics.set_gravity(Vec3(0.0f));
        auto make = [&](const char* name, Vec3 at, int layer = 0,
                        eng::GameObject* parent = nullptr) {
            eng::GameObject* o = world.create_object(name, parent);
            o->set_position(at);
            o->set_layer(layer);
            return o;
        };
        auto ball = [&](const char* name, Vec3 at, int layer = 0) {
            eng::GameObject* o = make(name, at, layer);
            bodies.push_back(o->add_component<eng::RigidBody>());
            o->add_component<eng::SphereCollider>();
            return o;
        };
        make("Planet", {0, 0, 0})->add_component<eng::SphereCollider>()->set_radius(2.0f);
        ball("Inside", {4, 1, 0}, 0);
        ball("Outside", {40, 0, 0});
        ball("JustTouching", {10.5f, 0, 0});  // its sphere reaches the field's edge exactly
        ball("OtherLayer", {0, 4, 0}, 3);
        mover = ball("MovedIn", {60, 0, 0});
        // Two solid children inside, one outside: pulled twice.
        eng::GameObject* craft = make("Craft", {0, -5, 0});
        bodies.push_back(craft->add_component<eng::RigidBody>());
        make("Nose", {0, -4, 0}, 0, craft)->add_component<eng::SphereCollider>();
        make("Tail", {0, -6, 0}, 0, craft)->add_component<eng::BoxCollider>();
        make("FarWing", {0, -20, 0}, 0, craft)->add_component<eng::SphereCollider>();
        // A long body whose origin is far out and one collider just inside; and one wholly
        // outside.
        eng::GameObject* boom = make("Boom", {25, 0, 0});
        bodies.push_back(boom->add_component<eng::RigidBody>());
        make("Tip", {10.2f, 0, 0}, 0, boom)->add_component<eng::SphereCollider>();
        make("Root", {26, 0, 0}, 0, boom)->add_component<eng::BoxCollider>();
        // A craft of two colliders well inside: both count without their exact tests.
        eng::GameObject* deep = make("Deep", {2, 2, -2});
        bodies.push_back(deep->add_component<eng::RigidBody>());
        make("DeepHull", {2, 2.5f, -2}, 0, deep)->add_component<eng::BoxCollider>();
        deepTank = make("DeepTank", {2, 1.2f, -2}, 0, deep);
        deepTank->add_component<eng::CapsuleCollider>();
        eng::GameObject* away = make("Away", {0, 30, 0});
        bodies.push_back(away->add_component<eng::RigidBody>());
        make("AwayA", {0, 29, 0}, 0, away)->add_component<eng::SphereCollider>();
        make("AwayB", {0, 31, 0}, 0, away)->add_component<eng::BoxCollider>();
        // A body whose trigger counts as a collider of its own.
        eng::GameObject* probe = ball("Probe", {-6, 0, 0});
        make("Sensor", {-6, 0, 1}, 0, probe)
            ->add_component<eng::SphereCollider>()
            ->set_trigger(true);
        eng::GameObject* still = ball("Kinematic", {0, 0, 6});
        still->get_component<eng::RigidBody>()->set_kinematic(true);
        eng::GameObject* heavy = ball("Heavy", {-3, -3, 0});
        heavy->get_component<eng::RigidBody>()->set_mass(7.5f);
        carrier = make("Carrier", {1, 2, 3});
        carrier->set_local_scale(Vec3(1.5f));
        eng::GameObject* rider = make("Rider", {2, 3, 3}, 0, carrier);
        bodies.push_back(rider->add_component<eng::RigidBody>());
        rider->add_component<eng::SphereCollider>();
        if (wide)
            for (int i = 0; i < 120; ++i) {
                eng::GameObject* o = make("FarOut", {400.0f + 3.0f * i, 400, 400});
                o->add_component<eng::RigidBody>();
                o->add_component<eng::SphereCollider>();
            }
        for (eng::RigidBody* rb : bodies)
            rb->set_velocity(Vec3(0.3f, -0.2f, 0.1f));
    }

    static Vec3 pull(const void*, const Vec3& d) { return d * -0.37f + Vec3(0.01f, 0, 0); }

    // One frame: a look at the world (which brings it up to date), game code moving a body,
    // turning the carrier and moving a craft's collider out of the field's layers, then the
    // field, then the step.
    void frame(bool dense, bool moveFirst) {
        std::vector<eng::OverlapHit> hits;
        physics.overlap_sphere(Vec3(0.0f), 1.0f, ~0u, hits);
        if (moveFirst) {
            mover->set_position(Vec3(7, 0, 0));
            carrier->set_rotation(carrier->rotation() * eng::Quat(Vec3(0.0f, 0.3f, 0.0f)));
            deepTank->set_layer(3);
        }
        if (dense) {
            physics.pull_bodies(Vec3(0.0f), 10.0f, ~(1u << 3), &pull, nullptr);
        } else {
            physics.overlap_sphere(Vec3(0.0f), 10.0f, ~(1u << 3), hits);
            for (const eng::OverlapHit& h : hits)
                if (h.body)
                    h.body->add_force(pull(nullptr, h.body->position() - Vec3(0.0f)),
                                      eng::ForceMode::Acceleration);
        }
        world.frame(kStep);
    }
};

TEST(PhysicsPull, PullingBodiesMatchesAQueryAndOneForcePerHit) {
    for (const bool wide : {false, true})
        for (const bool moveFirst : {false, true}) {
            PullScene query(wide), pull(wide);
            for (int i = 0; i < 30; ++i) {
                query.frame(false, moveFirst && i == 10);
                pull.frame(true, moveFirst && i == 10);
            }
            ASSERT_EQ(query.bodies.size(), pull.bodies.size());
            for (size_t i = 0; i < query.bodies.size(); ++i) {
                const Vec3 a = query.bodies[i]->velocity(), b = pull.bodies[i]->velocity();
                const Vec3 p = query.bodies[i]->position(), q = pull.bodies[i]->position();
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                    << query.bodies[i]->game_object().name() << " moveFirst=" << moveFirst
                    << " wide=" << wide;
                EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0)
                    << query.bodies[i]->game_object().name();
            }
            // The scene has bodies the field moves and bodies it leaves alone.
            EXPECT_NE(query.bodies[0]->velocity(), Vec3(0.3f, -0.2f, 0.1f));
            EXPECT_EQ(query.bodies[1]->velocity(), Vec3(0.3f, -0.2f, 0.1f));
        }
}

// Two fields pulling inside a fixed step, with game code acting between them: forces added, a
// body made, a collider added to a body. Pulls asked for inside a step
// are applied later, together; each body must still end as when each field pulled at once
// (a sphere query and a force per hit), bit for bit.
class StepCall : public eng::Component {
public:
    std::function<void()> call;
    void fixed_update() override { call(); }
};

struct BetweenFields {
    eng::World world;
    eng::PhysicsWorld physics{world};
    std::vector<eng::RigidBody*> bodies;
    int steps = 0;

    eng::RigidBody* ball(Vec3 at) {
        eng::GameObject* o = world.create_object("Ball");
        o->set_position(at);
        bodies.push_back(o->add_component<eng::RigidBody>());
        o->add_component<eng::SphereCollider>();
        bodies.back()->set_velocity(Vec3(0.1f, 0.2f, -0.3f));
        return bodies.back();
    }
    static Vec3 pull(const void* strength, const Vec3& d) {
        return d * -*static_cast<const float*>(strength) + Vec3(0.003f, 0, 0);
    }
    void field(Vec3 centre, const float* strength, bool together) {
        if (together) {
            physics.pull_bodies(centre, 10.0f, ~0u, &pull, strength);
            return;
        }
        std::vector<eng::OverlapHit> hits;
        physics.overlap_sphere(centre, 10.0f, ~0u, hits);
        for (const eng::OverlapHit& h : hits)
            if (h.body)
                h.body->add_force(pull(strength, h.body->position() - centre),
                                  eng::ForceMode::Acceleration);
    }

    explicit BetweenFields(bool together) {
        static const float first = 0.37f, second = 0.11f;
        world.time().set_fixed_step(kStep);
        physics.set_gravity(Vec3(0.0f));
        eng::RigidBody* pushed = ball({1, 2, 0});
        eng::RigidBody* grown = ball({-2, 1, 0});
        ball({12, 0, 0});  // in the second field only
        auto calls = [&](std::function<void()> f) {
            world.create_object("Calls")->add_component<StepCall>()->call = std::move(f);
        };
        calls([this, together] { field(Vec3(0.0f), &first, together); });
        calls([this, pushed, grown] {
            if (++steps != 3)
                return;
            // Two large forces that nearly cancel: the pull's low bits survive only if it is
            // added in its place, before them.
            pushed->add_force(Vec3(1000.3f, -700.1f, 500.7f));
            pushed->add_force(Vec3(-1000.0f, 700.0f, -500.0f));
            ball({0.5f, 0.5f, 0.5f});
            eng::GameObject* wing = world.create_object("Wing", &grown->game_object());
            wing->set_local_position(Vec3(0, 1, 0));
            wing->add_component<eng::SphereCollider>();
        });
        calls([this, together] { field(Vec3(4, 0, 0), &second, together); });
    }
};

TEST(PhysicsPull, GameCodeBetweenFieldsMeetsTheFirstFieldsPullAsAskedFor) {
    BetweenFields atOnce(false), together(true);
    for (int i = 0; i < 8; ++i) {
        atOnce.world.frame(kStep);
        together.world.frame(kStep);
    }
    ASSERT_EQ(atOnce.bodies.size(), 4u) << "the body made between the fields";
    ASSERT_EQ(together.bodies.size(), atOnce.bodies.size());
    for (size_t i = 0; i < atOnce.bodies.size(); ++i) {
        const Vec3 a = atOnce.bodies[i]->velocity(), b = together.bodies[i]->velocity();
        const Vec3 p = atOnce.bodies[i]->position(), q = together.bodies[i]->position();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "body " << i;
        EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "body " << i;
        EXPECT_NE(a, Vec3(0.1f, 0.2f, -0.3f)) << "body " << i << " was pulled";
    }
}

// A pull asked for from a contact callback by a component that is then destroyed: applied by
// the end of that step, never after the frame has freed the component.
class PullOnContact : public eng::Component {
public:
    float strength = 0.25f;
    static Vec3 pull(const void* self, const Vec3& d) {
        return d * -static_cast<const PullOnContact*>(self)->strength;
    }
    void on_collision_enter(const eng::Collision&) override {
        world().service<eng::PhysicsWorld>()->pull_bodies(Vec3(0.0f), 50.0f, ~0u, &pull, this);
        world().destroy(this);
    }
};

TEST(PhysicsPull, APullAskedForInAContactIsAppliedWhileItsFieldLives) {
    eng::World world;
    eng::PhysicsWorld physics(world);
    world.time().set_fixed_step(kStep);
    physics.set_gravity(Vec3(0.0f));
    world.create_object("Ground")->add_component<eng::SphereCollider>()->set_radius(2.0f);
    eng::GameObject* ball = world.create_object("Ball");
    ball->set_position({0, 2.4f, 0});
    ball->add_component<eng::RigidBody>()->set_velocity({0, -5, 0});
    ball->add_component<eng::SphereCollider>();
    ball->add_component<PullOnContact>();
    long long pulls = 0;
    for (int i = 0; i < 10 && pulls == 0; ++i) {
        world.frame(kStep);
        pulls = physics.stats().pulls;
    }
    EXPECT_EQ(pulls, 1) << "the ball touched the ground and asked once";
    EXPECT_EQ(ball->get_component<PullOnContact>(), nullptr);
    world.frame(kStep);
    EXPECT_EQ(physics.stats().pulls, 1);
}

TEST(PhysicsPull, CountsOnePullPerColliderInside) {
    for (const bool wide : {false, true}) {
        PullScene scene(wide);
        scene.world.frame(kStep);
        const uint32_t mask = ~(1u << 3);
        auto withBody = [&] {
            std::vector<eng::OverlapHit> hits;
            scene.physics.overlap_sphere(Vec3(0.0f), 10.0f, mask, hits);
            return std::count_if(hits.begin(), hits.end(), [](const auto& h) { return h.body; });
        };
        auto pulls = [&](Vec3 centre, float radius, uint32_t layers) {
            const long long before = scene.physics.stats().pulls;
            scene.physics.pull_bodies(centre, radius, layers, &PullScene::pull, nullptr);
            return scene.physics.stats().pulls - before;
        };
        // Inside, Nose and Tail, Boom's Tip, Deep's hull and tank, Probe and its Sensor,
        // Kinematic, Heavy, Rider (JustTouching has drifted out).
        EXPECT_EQ(pulls(Vec3(0.0f), 10.0f, mask), 11);
        EXPECT_EQ(withBody(), 11);
        scene.physics.queriesHitTriggers = false;
        EXPECT_EQ(pulls(Vec3(0.0f), 10.0f, mask), 10);
        EXPECT_EQ(withBody(), 10);
        const float nan = std::nanf("");
        EXPECT_EQ(pulls(Vec3(nan), 10.0f, ~0u), 0);
        EXPECT_EQ(pulls(Vec3(0.0f), nan, ~0u), 0);
    }
}

}  // namespace
