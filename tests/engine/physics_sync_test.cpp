// What game code changes on a body's collider between steps (its fields, its object's scale,
// layer and place, its enabled flag, the body it sits under) and on the body itself reaches the
// next query and the next step, whatever shortcut the physics world keeps for bodies of one
// sphere, for objects it saw unchanged, or for fields no setter touched since its last look.

#include <functional>
#include <string>
#include <utility>

#include "tests/engine/physics_fixture.h"

namespace {

using namespace physics_test;
using eng::Vec3;

// Runs a test's action in its fixed update once, after a query has brought the physics world
// up to date for this step: what the action sets must still reach the step that follows.
class InStep : public eng::Component {
public:
    std::function<void()> action;
    void fixed_update() override {
        if (!action)
            return;
        std::vector<eng::Collider*> out;
        world().service<eng::PhysicsWorld>()->overlap_sphere(Vec3(0.0f), 100.0f, ~0u, out);
        std::exchange(action, nullptr)();
    }
};

// A ball body at the origin (layer 1, a sphere of radius 0.5 on the ball's own object or on a
// child object "Part") and a static probe sphere of radius 1 at x = 2 (layer 2): their
// surfaces are 0.5 apart. The ball's collider may be of another kind instead, reaching as far:
// a unit box, a capsule of radius 0.5 along y, or a unit cube hull.
struct Stage {
    eng::World world;
    eng::PhysicsWorld physics{world};
    eng::GameObject* ball = nullptr;
    eng::GameObject* part = nullptr;
    eng::GameObject* other = nullptr;         // a second body far above, at y = 50
    eng::RigidBody* body = nullptr;           // the ball's
    eng::SphereCollider* collider = nullptr;  // the ball's sphere, when it has one
    eng::Collider* shape = nullptr;           // the ball's collider, of whichever kind
    Recorder* probe = nullptr;
    InStep* inStep = nullptr;

    explicit Stage(bool onChild, eng::Collider::Kind kind = eng::Collider::Kind::Sphere) {
        world.time().set_fixed_step(kStep);
        physics.set_gravity(Vec3(0.0f));
        ball = world.create_object("Ball");
        ball->set_layer(1);
        body = ball->add_component<eng::RigidBody>();
        part = ball;
        if (onChild) {
            part = world.create_object("Part", ball);
            part->set_layer(1);
        }
        switch (kind) {
            case eng::Collider::Kind::Sphere:
                shape = collider = part->add_component<eng::SphereCollider>();
                collider->set_radius(0.5f);
                break;
            case eng::Collider::Kind::Box:
                shape = part->add_component<eng::BoxCollider>();
                break;
            case eng::Collider::Kind::Capsule:
                shape = part->add_component<eng::CapsuleCollider>();
                break;
            case eng::Collider::Kind::Convex: {
                // Made with its points, not as an empty hull the world would refuse.
                part->set_active(false);
                auto* hull = part->add_component<eng::ConvexCollider>();
                hull->set_points(cube(0.5f));
                part->set_active(true);
                shape = hull;
                break;
            }
        }
        inStep = world.create_object("Hook")->add_component<InStep>();
        other = world.create_object("Other");
        other->set_position({0, 50, 0});
        other->add_component<eng::RigidBody>()->set_velocity({10, 0, 0});
        other->add_component<eng::SphereCollider>()->set_radius(0.5f);
        eng::GameObject* p = world.create_object("Probe");
        p->set_position({2, 0, 0});
        p->set_layer(2);
        p->add_component<eng::SphereCollider>()->set_radius(1.0f);
        probe = p->add_component<Recorder>();
        world.frame(kStep);
    }

    static std::vector<Vec3> cube(float half, float stretchX = 1.0f) {
        std::vector<Vec3> corners;
        for (float x : {-half, half * stretchX})
            for (float y : {-half, half})
                for (float z : {-half, half})
                    corners.push_back({x, y, z});
        return corners;
    }

    // The ball's collider, found by a sphere of radius 0.9 around the probe's centre
    // (reached once the collider's radius is over 1.1 or its centre is nearer).
    bool reaches_probe(uint32_t mask = 1u << 1) {
        std::vector<eng::Collider*> out;
        physics.overlap_sphere({2, 0, 0}, 0.9f, mask, out);
        return contains(out, shape);
    }
    bool probe_touched() const { return !probe->events.empty(); }
    template <class T>
    T& ball_shape() {
        return static_cast<T&>(*shape);
    }
};

struct ChangeCase {
    const char* what;
    std::function<void(Stage&)> change;
    std::function<void(Stage&)> expect;  // after the next step
    bool childOnly = false;
};

TEST(PhysicsSync, ChangesToABodysColliderReachTheNextQueryAndStep) {
    const std::vector<ChangeCase> cases = {
        {"radius", [](Stage& s) { s.collider->set_radius(1.2f); },
         [](Stage& s) {
             EXPECT_TRUE(s.reaches_probe());
             EXPECT_TRUE(s.probe_touched());
         }},
        {"centre off the body's origin",
         [](Stage& s) {
             s.collider->set_center({0.8f, 0, 0});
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
             s.collider->set_trigger(true);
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
             s.collider->set_radius(1.2f);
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
             s.collider->set_radius(1.2f);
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

// A field set between two frames, or inside a step after a query already brought the world up to
// date, reaches the next query and the step: for the fields of every collider kind and of the
// body. The ball is at rest at the origin, 0.5 from the probe, unless a case says otherwise.
TEST(PhysicsSync, EveryFieldSetThroughItsSetterReachesTheQueryAndTheStep) {
    using Kind = eng::Collider::Kind;
    struct FieldCase {
        const char* what;
        Kind kind;
        std::function<void(Stage&)> set;
        std::function<void(Stage&)> expect;        // after the step
        std::function<void(Stage&)> prepare = {};  // set, and a frame run, before the case
    };
    auto reaches = [](Stage& s) {
        EXPECT_TRUE(s.reaches_probe());
        EXPECT_TRUE(s.probe_touched());
    };
    const std::vector<FieldCase> cases = {
        {"sphere radius", Kind::Sphere, [](Stage& s) { s.collider->set_radius(1.2f); }, reaches},
        {"sphere centre", Kind::Sphere,
         [](Stage& s) {
             s.collider->set_center({0.8f, 0, 0});
         },
         reaches},
        {"box size", Kind::Box,
         [](Stage& s) {
             s.ball_shape<eng::BoxCollider>().set_size({2.4f, 1, 1});
         },
         reaches},
        {"box centre", Kind::Box,
         [](Stage& s) {
             s.ball_shape<eng::BoxCollider>().set_center({0.8f, 0, 0});
         },
         reaches},
        {"capsule radius", Kind::Capsule,
         [](Stage& s) {
             s.ball_shape<eng::CapsuleCollider>().set_radius(1.2f);
             s.ball_shape<eng::CapsuleCollider>().set_height(2.4f);
         },
         reaches},
        {"capsule direction", Kind::Capsule,
         [](Stage& s) {
             s.ball_shape<eng::CapsuleCollider>().set_height(2.4f);
             s.ball_shape<eng::CapsuleCollider>().set_direction(0);
         },
         reaches},
        {"capsule height", Kind::Capsule,
         [](Stage& s) { s.ball_shape<eng::CapsuleCollider>().set_height(2.4f); }, reaches,
         [](Stage& s) {
             s.ball_shape<eng::CapsuleCollider>().set_height(0.8f);
             s.ball_shape<eng::CapsuleCollider>().set_direction(0);
         }},
        {"hull points", Kind::Convex,
         [](Stage& s) { s.ball_shape<eng::ConvexCollider>().set_points(Stage::cube(0.5f, 2.4f)); },
         reaches},
        {"made a trigger", Kind::Box,
         [](Stage& s) {
             s.shape->set_trigger(true);
             s.physics.queriesHitTriggers = false;
         },
         [](Stage& s) {
             std::vector<eng::Collider*> out;
             s.physics.overlap_sphere({0, 0, 0}, 0.1f, ~0u, out);
             EXPECT_FALSE(contains(out, s.shape));
         }},
        {"mass", Kind::Sphere,
         [](Stage& s) {
             s.body->set_mass(4.0f);
             s.body->add_force({8, 0, 0});
         },
         [](Stage& s) { EXPECT_NEAR(s.body->velocity().x, 8.0f / 4.0f * kStep, 1e-6f); }},
        {"drag", Kind::Sphere,
         [](Stage& s) {
             s.body->set_velocity({0, 0, 1});
             s.body->set_drag(1.0f);
         },
         [](Stage& s) { EXPECT_NEAR(s.body->velocity().z, 1.0f / (1.0f + kStep), 1e-5f); }},
        {"angular drag", Kind::Sphere,
         [](Stage& s) {
             s.body->set_angular_velocity({0, 2, 0});
             s.body->set_angular_drag(1.0f);
         },
         [](Stage& s) { EXPECT_NEAR(s.body->angular_velocity().y, 2.0f / (1.0f + kStep), 1e-5f); }},
        {"made kinematic, then pulled", Kind::Sphere,
         [](Stage& s) {
             s.body->set_velocity({5, 0, 0});
             s.body->set_kinematic(true);
             const eng::PhysicsWorld::Pull pull = [](const void*, const Vec3&) {
                 return Vec3(100, 0, 0);
             };
             s.physics.pull_bodies({0, 0, 0}, 10.0f, ~0u, pull, nullptr);
         },
         [](Stage& s) { EXPECT_EQ(s.ball->position(), Vec3(0.0f)) << "moved by game code only"; }},
        {"set, then its collider destroyed", Kind::Box,
         [](Stage& s) {
             s.ball_shape<eng::BoxCollider>().set_size({2.4f, 1, 1});
             s.world.destroy(s.shape);
         },
         [](Stage& s) {
             EXPECT_FALSE(s.probe_touched());
             std::vector<eng::Collider*> out;
             s.physics.overlap_sphere({2, 0, 0}, 0.9f, 1u << 1, out);
             EXPECT_TRUE(out.empty());
         }},
        {"set, then its body destroyed", Kind::Sphere,
         [](Stage& s) {
             s.body->set_mass(4.0f);
             s.world.destroy(s.body);
         },
         [](Stage& s) { EXPECT_EQ(s.shape->attached_rigidbody(), nullptr); }},
    };
    enum class When { BetweenFrames, InsideTheStep, WithAnObjectMoved };
    const std::pair<When, const char*> timings[] = {
        {When::BetweenFrames, ", between frames"},
        {When::InsideTheStep, ", inside the step after a query"},
        {When::WithAnObjectMoved, ", with an unrelated object moved too"},
    };
    for (const auto& [when, label] : timings) {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + label);
            Stage s(false, c.kind);
            if (c.prepare) {
                c.prepare(s);
                s.world.frame(kStep);
            }
            ASSERT_FALSE(s.reaches_probe());
            ASSERT_FALSE(s.probe_touched());
            const long long compared = s.physics.stats().syncFieldReads;
            if (when == When::InsideTheStep) {
                s.inStep->action = [&] { c.set(s); };
            } else {
                c.set(s);
                if (when == When::WithAnObjectMoved)
                    s.inStep->game_object().set_position({0, -50, 0});
            }
            s.world.frame(kStep);
            c.expect(s);
            EXPECT_LE(s.physics.stats().syncFieldReads - compared, 4)
                << "the sync compared more than what was set, at most twice";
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
    s.collider->set_radius(1.2f);  // overlapping the probe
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
    sphere(craft, 0.5f)->set_trigger(true);
    eng::GameObject* lift = object("Lift", {-10, 5, 0});
    body(lift)->set_kinematic(true);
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
    const long long compared = physics.stats().syncFieldReads;
    for (int i = 0; i < 200; ++i) {
        step();
        overlap({0, 5, 0}, 30.0f);
        eng::RaycastHit hit;
        physics.line_cast({0, 100, 0}, {0, -100, 0}, ~0u, &hit);
    }
    EXPECT_EQ(physics.stats().syncUpdates, settled) << "bodies moved by the steps alone";
    EXPECT_EQ(physics.stats().syncPoseReads, read) << "poses read again with nothing changed";
    EXPECT_EQ(physics.stats().syncFieldReads, compared) << "fields compared with none set";

    lift->get_component<eng::RigidBody>()->set_kinematic(true);  // set, to what it was
    step();
    EXPECT_EQ(physics.stats().syncFieldReads, compared + 1) << "only the body set is compared";
    EXPECT_EQ(physics.stats().syncUpdates, settled) << "and it has what it had";

    planet->set_position({0, -31, 0});
    step();
    EXPECT_EQ(physics.stats().syncUpdates, settled + 1) << "one static collider moved";
}

}  // namespace
