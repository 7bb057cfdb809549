// The planets' gravity fields pulling bodies, built in code on a headless engine.

#include <gtest/gtest.h>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "engine/physics/physics.h"
#include "tests/support/headless_engine.h"

namespace {

// Strength 1 at the centre falling linearly to 0 at the edge of the field.
constexpr const char* kLinearCurve =
    R"({"keys": [{"time": 0, "value": 1, "in": -1, "out": -1}, {"time": 1, "value": 0, "in": -1, "out": -1}]})";
constexpr float kStep = 0.02f;

struct GravityTest : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();

    void SetUp() override {
        world.time().set_fixed_step(kStep);
        world.create_object("Controller")->add_component<Game_Controller_CS>();
    }

    // A planet with a solid surface of radius 20 (none with solid false: a field alone).
    Planet_Gravity_CS* planet(const std::string& name, eng::Vec3 at, float acceleration = 7.0f,
                              float reach = 300.0f, const char* curve = kLinearCurve,
                              bool solid = true) {
        eng::GameObject* o = world.create_object(name);
        o->set_position(at);
        o->set_layer(15);
        if (solid)
            o->add_component<eng::SphereCollider>()->set_radius(20.0f);
        auto* p = o->add_component<Planet_Gravity_CS>();
        p->Planet_Transform = o;
        p->Name = name;
        test::set_field(*p, "gravityAcceleration", std::to_string(acceleration));
        test::set_field(*p, "gravityRadius", std::to_string(reach));
        test::set_field(*p, "forceCurve", curve);
        return p;
    }

    eng::RigidBody* body(eng::Vec3 at, float mass = 1.0f, eng::Vec3 velocity = eng::Vec3(0.0f)) {
        eng::GameObject* o = world.create_object("Body");
        o->set_position(at);
        o->set_layer(11);
        auto* rb = o->add_component<eng::RigidBody>();
        rb->set_mass(mass);
        o->add_component<eng::SphereCollider>()->set_radius(0.5f);
        rb->set_velocity(velocity);
        return rb;
    }

    // One frame of exactly one physics step.
    void step() { headless.frames(1, kStep); }
};

// Velocity gained in one step from a field of the linear curve at distance r.
float pull(float r, float acceleration = 7.0f, float reach = 300.0f) {
    return (1.0f - r * r / (reach * reach)) * acceleration * kStep;
}

TEST_F(GravityTest, BodyAcceleratesTowardTheCentreWithTheCurvesStrength) {
    planet("Aqua", {0, 0, 0});
    eng::RigidBody* rb = body({100, 0, 0});
    step();
    EXPECT_NEAR(rb->velocity().x, -pull(100), 1e-4f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
}

TEST_F(GravityTest, OverlappingFieldsAddUp) {
    planet("Aqua", {0, 0, 0});
    planet("Ember", {300, 0, 0}, 5.0f, 150.0f);
    eng::RigidBody* rb = body({200, 0, 0});
    step();
    EXPECT_NEAR(rb->velocity().x, -pull(200) + pull(100, 5.0f, 150.0f), 1e-4f);
}

TEST_F(GravityTest, SameAccelerationForDifferentMasses) {
    planet("Aqua", {0, 0, 0});
    eng::RigidBody* light = body({0, 100, 0}, 1.0f);
    eng::RigidBody* heavy = body({0, 100, 5}, 50.0f);
    step();
    EXPECT_NEAR(light->velocity().y, heavy->velocity().y, 1e-3f);
    EXPECT_LT(light->velocity().y, 0.0f);
}

TEST_F(GravityTest, NoPullAtTheCentreOrOutsideEveryField) {
    // No surface: the body at the centre must stay put by the field alone, not be pushed out.
    planet("Aqua", {0, 0, 0}, 7.0f, 300.0f, kLinearCurve, false);
    eng::RigidBody* centre = body({0, 0, 0});
    eng::RigidBody* far = body({0, 0, 400}, 1.0f, {0, 0, 3});
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_EQ(centre->velocity(), eng::Vec3(0.0f));
    EXPECT_NEAR(far->velocity().z, 3.0f, 1e-5f) << "engine gravity is off: the body coasts";
    EXPECT_NEAR(far->velocity().y, 0.0f, 1e-6f);
}

TEST_F(GravityTest, PausedGameAndMidpointPullNothing) {
    Planet_Gravity_CS* midpoint = planet("Mid", {0, 0, 0});
    midpoint->Is_Midpoint = true;
    eng::RigidBody* rb = body({50, 0, 0});
    step();
    EXPECT_EQ(rb->velocity(), eng::Vec3(0.0f));

    midpoint->Is_Midpoint = false;
    Game_Controller_CS::Instance->Pause(true);
    // Even with steps forced through (time scale back up), the paused flag stops the pull.
    world.time().set_time_scale(1.0f);
    step();
    EXPECT_EQ(rb->velocity(), eng::Vec3(0.0f));
    Game_Controller_CS::Instance->Pause(false);
    step();
    EXPECT_LT(rb->velocity().x, 0.0f);
}

TEST_F(GravityTest, MultiplierScalesReachAndStrength) {
    Planet_Gravity_CS* p = planet("Aqua", {0, 0, 0});
    eng::RigidBody* rb = body({100, 0, 0});
    step();  // start has run
    p->Initialize_Gravity(0.0f);
    rb->set_velocity(eng::Vec3(0.0f));
    step();
    EXPECT_EQ(rb->velocity(), eng::Vec3(0.0f));
    eng::Slider* slider = world.create_object("Slider")->add_component<eng::Slider>();
    slider->maxValue = 4.0f;
    slider->value = 2.0f;
    p->Gravity_Multiplier(slider);  // as a slider bound to it would
    EXPECT_FLOAT_EQ(p->current_gravity_radius(), 600.0f);
    EXPECT_FLOAT_EQ(p->current_gravity_acceleration(), 14.0f);
    step();
    EXPECT_NEAR(rb->velocity().x, -pull(100, 14.0f, 600.0f), 1e-4f);
}

TEST_F(GravityTest, PullIsPerColliderAndReachesABodyByItsCollider) {
    // Strength 1 at the centre easing to 0.5 at the edge.
    const char* floorCurve = R"({"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0.5}]})";
    const eng::Curve curve({{0, 1, 0, 0}, {1, 0.5f, 0, 0}});
    planet("Aqua", {0, 0, 0}, 7.0f, 300.0f, floorCurve);
    // Two colliders, both inside: pulled twice.
    eng::RigidBody* twin = body({0, 100, 0});
    eng::GameObject* extra = world.create_object("Extra", &twin->game_object());
    extra->add_component<eng::SphereCollider>()->set_radius(0.5f);
    // Centre outside the field, a big collider reaching in: pulled with the curve's far value.
    eng::RigidBody* reaching = body({0, 0, -305});
    reaching->game_object().get_component<eng::SphereCollider>()->set_radius(10.0f);
    step();  // the physics world takes up the new shapes in this step
    twin->set_velocity(eng::Vec3(0.0f));
    reaching->set_velocity(eng::Vec3(0.0f));
    step();
    EXPECT_NEAR(twin->velocity().y,
                -2.0f * curve.evaluate(100.0f * 100.0f / 90000.0f) * 7.0f * kStep, 1e-4f);
    EXPECT_NEAR(reaching->velocity().z, 0.5f * 7.0f * kStep, 1e-4f);
}

// Three overlapping fields of the floor curve (strength 1 at the centre easing to 0.5 at the
// edge) and strays far out of every field, which stretch the world's bounds: each body gets,
// once for each of its colliders reaching into a field, that field's pull at the body's centre.
TEST_F(GravityTest, EachBodyGetsThePullOfEveryFieldItsCollidersReach) {
    const char* floorCurve = R"({"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0.5}]})";
    const eng::Curve curve({{0, 1, 0, 0}, {1, 0.5f, 0, 0}});
    struct Field {
        eng::Vec3 at;
        float acceleration, reach;
    };
    const Field fields[] = {
        {{0, 0, 0}, 7.0f, 300.0f}, {{350, 0, 0}, 5.0f, 200.0f}, {{250, 0, 200}, 3.0f, 150.0f}};
    int n = 0;
    for (const Field& f : fields)
        planet("Field" + std::to_string(n++), f.at, f.acceleration, f.reach, floorCurve, false);
    for (int i = 0; i < 6; ++i)
        body({3000.0f + 400.0f * i, 200.0f * i, -3000.0f});

    struct Case {
        const char* name;
        eng::Vec3 at;
        eng::Vec3 second;  // a second collider's offset from the body, or none at all
        int colliders[3];  // how many of the body's colliders reach into each field
    };
    const eng::Vec3 none(0.0f);
    const Case cases[] = {
        {"in the big field only", {100, 0, -50}, none, {1, 0, 0}},
        {"where two fields overlap", {250, 0, 0}, none, {1, 1, 0}},
        {"where all three overlap", {230, 0, 90}, none, {1, 1, 1}},
        {"its surface on the big field's edge", {0, -300.4f, 0}, none, {1, 0, 0}},
        {"its surface just outside the big field", {0, 300.6f, 0}, none, {0, 0, 0}},
        {"a stray far out", {4000, 0, 0}, none, {0, 0, 0}},
        {"a craft with one collider over the edge", {560, 0, 0}, {-10, 0, 0}, {0, 1, 0}},
        {"a craft deep in two fields", {260, -10, 0}, {0, 1.5f, 0}, {2, 2, 0}},
    };
    std::vector<eng::RigidBody*> bodies;
    for (const Case& c : cases) {
        eng::RigidBody* rb = body(c.at);
        if (c.second != none) {
            eng::GameObject* second = world.create_object("Second", &rb->game_object());
            second->set_local_position(c.second);
            second->add_component<eng::SphereCollider>()->set_radius(0.5f);
        }
        bodies.push_back(rb);
    }
    step();  // the fields start and the world takes up the bodies
    for (eng::RigidBody* rb : bodies)
        rb->set_velocity(eng::Vec3(0.0f));
    std::vector<eng::Vec3> at;
    for (eng::RigidBody* rb : bodies)
        at.push_back(rb->position());
    step();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        eng::Vec3 expected(0.0f);
        for (int f = 0; f < 3; ++f) {
            const eng::Vec3 d = at[i] - fields[f].at;
            const float s = std::min(glm::dot(d, d) / (fields[f].reach * fields[f].reach), 1.0f);
            expected += static_cast<float>(c.colliders[f]) * glm::normalize(d) *
                        (-curve.evaluate(s) * fields[f].acceleration * kStep);
        }
        const eng::Vec3 v = bodies[i]->velocity();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(v[axis], expected[axis], 1e-5f) << c.name << ", axis " << axis;
    }
}

TEST_F(GravityTest, ABodyLeavingTheFieldIsPulledUntilItsSurfaceLeavesTheReach) {
    const char* floorCurve = R"({"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0.5}]})";
    planet("Aqua", {0, 0, 0}, 7.0f, 300.0f, floorCurve, false);
    planet("Ember", {0, 0, 600}, 5.0f, 200.0f, floorCurve, false);  // far on the other side
    eng::RigidBody* rb = body({0, 0, -290}, 1.0f, {0, 0, -30});
    step();
    int pulledSteps = 0;
    float lastInside = 0.0f;
    for (int i = 0; i < 40; ++i) {
        const float z = rb->position().z;
        const float before = rb->velocity().z;
        step();
        const float gained = rb->velocity().z - before;
        if (-z <= 300.5f) {
            // Pulled back toward the centre, with the curve's value near its edge.
            EXPECT_NEAR(gained, 0.5f * 7.0f * kStep, 0.02f * 7.0f * kStep) << "at z " << z;
            ++pulledSteps;
            lastInside = z;
        } else {
            EXPECT_EQ(gained, 0.0f) << "at z " << z << ", out of every field";
        }
    }
    EXPECT_GT(pulledSteps, 5);
    EXPECT_LT(lastInside, -299.0f) << "pulled right up to the edge";
    EXPECT_LT(rb->position().z, -310.0f) << "and gone past it";
}

TEST_F(GravityTest, GetGravityIsTheSquaredPull) {
    const char* floorCurve = R"({"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0.5}]})";
    Planet_Gravity_CS* p = planet("Aqua", {0, 0, 0}, 4.0f, 100.0f, floorCurve);
    step();
    EXPECT_FLOAT_EQ(p->Get_Gravity({1000, 0, 0}), 4.0f) << "(0.5 x 4)^2 beyond the field";
    EXPECT_FLOAT_EQ(p->Get_Gravity({0, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(p->Get_Gravity({0, 0.000001f, 0}), 0.0f);
    EXPECT_GT(p->Get_Gravity({10, 0, 0}), p->Get_Gravity({90, 0, 0}));
}

}  // namespace
