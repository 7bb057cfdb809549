// Forces in each mode, explosions, gravity, drag and refused non-finite input, against
// velocities worked out by hand for one step of 0.02 s.

#include <cmath>

#include "engine/core/log.h"
#include "tests/engine/physics_fixture.h"

namespace {

using namespace physics_test;
using eng::ForceMode;
using eng::Vec3;

// The fixture starts with zero gravity, so a body keeps its velocity until the test applies a
// force, drag, gravity or a contact. That is what lets the expected values be worked out by hand.
class PhysicsForces : public PhysicsFixture {};

// Compares axis by axis, so the tolerance bounds each component and not the length of the
// difference. A NaN component fails, and a tolerance of 0 demands equal values.
void expect_near(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_F(PhysicsForces, EachModeChangesVelocityAsItsUnitsSay) {
    struct Case {
        const char* what;
        ForceMode mode;
        float mass;
        // Zero for force and acceleration, which wait for the step; the full change for impulse
        // and velocity change, which act inside the call.
        float dvBeforeStep;  // read right after the call
        float dvAfterStep;
    };
    // A push of 10 along x on a body at rest.
    const Case cases[] = {
        {"force on mass 2: 10 / 2 x 0.02 over the step", ForceMode::Force, 2.0f, 0.0f, 0.1f},
        {"acceleration on mass 1: 10 x 0.02", ForceMode::Acceleration, 1.0f, 0.0f, 0.2f},
        {"acceleration on mass 50: the same", ForceMode::Acceleration, 50.0f, 0.0f, 0.2f},
        {"impulse on mass 2: 10 / 2 at once", ForceMode::Impulse, 2.0f, 5.0f, 5.0f},
        {"velocity change on mass 50: 10 at once", ForceMode::VelocityChange, 50.0f, 10.0f, 10.0f},
    };
    float z = 0.0f;
    for (const Case& c : cases) {
        // Bodies of earlier cases stay in the world and drift along x, so each new one starts 10
        // further along z, clear of their paths.
        eng::RigidBody* rb = ball(c.what, {0, 0, z += 10.0f}, 0.5f, Vec3(0.0f), c.mass);
        rb->add_force({10, 0, 0}, c.mode);
        EXPECT_NEAR(rb->velocity().x, c.dvBeforeStep, 1e-5f) << c.what;
        step();
        EXPECT_NEAR(rb->velocity().x, c.dvAfterStep, 1e-5f) << c.what;
        // A second step with no new push must change nothing. A force kept from the first would
        // take the mass 2 case from 0.1 to 0.2.
        step();
        EXPECT_NEAR(rb->velocity().x, c.dvAfterStep, 1e-5f) << c.what << ": forces are cleared";
        EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f) << c.what;
    }
}

// The strength falls off linearly, as 1 - distance / radius: at 3 of 10 it is 100 x 0.7 = 70, at 9
// it is 100 x 0.1 = 10, and from 10 outwards it is nothing.
TEST_F(PhysicsForces, ExplosionPushesAwayFromTheCentreFallingOffToNothingAtTheRadius) {
    struct Case {
        const char* what;
        Vec3 at;
        float upwards;
        Vec3 dv;  // impulse mode, strength 100, radius 10, mass 1
    };
    // Length of (3, 2, 0), the way from the lowered centre (0, -2, 0) to the body at (3, 0, 0).
    // Only the direction uses the lowered centre: the strength stays 70 for the true distance of
    // 3, which gives about (58.2, 38.8, 0).
    const float s13 = std::sqrt(13.0f);
    const Case cases[] = {
        {"3 from the centre: 100 x 0.7 along +x", {3, 0, 0}, 0.0f, {70, 0, 0}},
        {"9 from the centre below it", {0, -9, 0}, 0.0f, {0, -10, 0}},
        {"at the radius: nothing", {10, 0, 0}, 0.0f, {0, 0, 0}},
        {"beyond the radius: nothing", {0, 0, 12}, 0.0f, {0, 0, 0}},
        {"at the centre: no direction, nothing", {0, 0, 0}, 0.0f, {0, 0, 0}},
        {"upwards modifier 2: pushed from (0, -2, 0), strength by the true distance",
         {3, 0, 0},
         2.0f,
         Vec3(3, 2, 0) / s13 * 70.0f},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        // Each body has its own explosion around it, far from the others.
        const Vec3 origin(x += 100.0f, 0, 0);
        eng::RigidBody* rb = ball(c.what, origin + c.at);
        // Impulse mode changes the velocity inside the call, so no step is needed before reading
        // it, and at mass 1 the change equals the impulse.
        rb->add_explosion_force(100.0f, origin, 10.0f, c.upwards, ForceMode::Impulse);
        expect_near(rb->velocity(), c.dv, 1e-3f, c.what);
    }
    // Force mode, as the break-up uses it: spread over the step.
    eng::RigidBody* piece = ball("Piece", {-100, 5, 0}, 0.5f, {1, 0, 0}, 2.0f);
    // The piece is 5 above the centre, half the radius, so 5000 falls to 2500. Divided by mass 2
    // and taken over 0.02 s that adds 25 along y, while the x velocity of 1 stays.
    piece->add_explosion_force(5000.0f, {-100, 0, 0}, 10.0f);
    step();
    expect_near(piece->velocity(), {1, 5000.0f * 0.5f / 2.0f * kStep, 0}, 1e-3f, "force mode");
}

TEST_F(PhysicsForces, GlobalGravityReachesBodiesMadeBeforeAndAfterTheChange) {
    eng::RigidBody* before = ball("Before", {0, 0, 0});
    eng::RigidBody* parked = ball("Parked", {10, 0, 0});
    // Out of the simulation while gravity changes, so it has to pick up the new value when it is
    // enabled again.
    parked->set_enabled(false);
    physics.set_gravity({0, -5, 0});
    EXPECT_EQ(physics.gravity(), Vec3(0, -5, 0));
    eng::RigidBody* after = ball("After", {20, 0, 0});
    eng::RigidBody* heavy = ball("Heavy", {30, 0, 0}, 0.5f, Vec3(0.0f), 40.0f);
    step();
    EXPECT_NEAR(before->velocity().y, -0.1f, 1e-5f);
    EXPECT_NEAR(after->velocity().y, -0.1f, 1e-5f);
    EXPECT_NEAR(heavy->velocity().y, -0.1f, 1e-5f);
    parked->set_enabled(true);
    step();
    // One step of pull, 5 x 0.02 = 0.1: the step it spent disabled adds nothing.
    EXPECT_NEAR(parked->velocity().y, -0.1f, 1e-5f);
    // A mass changed later is still pulled by the same acceleration.
    before->set_mass(7.0f);
    step();
    // Third step under gravity, 3 x -0.1. The new mass of 7 must alter neither the speed already
    // gained nor the pull of this step.
    EXPECT_NEAR(before->velocity().y, -0.3f, 1e-5f);
    physics.set_gravity(Vec3(0.0f));
    // With gravity back at zero the speed must hold at -0.3, which shows that bodies already in
    // the world drop the old pull too.
    step();
    EXPECT_NEAR(before->velocity().y, -0.3f, 1e-5f);
}

TEST_F(PhysicsForces, NonFiniteInputIsRefusedWithOneLogLine) {
    eng::RigidBody* rb = ball("Probe", {0, 0, 0}, 0.5f, {1, 0, 0});
    std::vector<std::string> lines;
    auto previous = eng::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
    const float nan = std::nanf(""), inf = eng::kInfinity;
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"force",
         [&] {
             rb->add_force({nan, 0, 0});
         }},
        {"acceleration",
         [&] {
             rb->add_force({0, inf, 0}, ForceMode::Acceleration);
         }},
        {"torque",
         [&] {
             rb->add_torque({0, 0, nan});
         }},
        {"velocity",
         [&] {
             rb->set_velocity({inf, 0, 0});
         }},
        {"angular velocity",
         [&] {
             rb->set_angular_velocity({nan, 0, 0});
         }},
        {"explosion radius",
         [&] {
             rb->add_explosion_force(10.0f, {1, 0, 0}, nan);
         }},
        {"explosion centre",
         [&] {
             rb->add_explosion_force(10.0f, {inf, 0, 0}, 5.0f);
         }},
        {"move",
         [&] {
             rb->move_position({0, nan, 0});
         }},
        {"turn", [&] { rb->move_rotation(eng::Quat(nan, 0, 0, 0)); }},
        {"gravity",
         [&] {
             physics.set_gravity({0, nan, 0});
         }},
    };
    for (const Case& c : cases) {
        lines.clear();
        c.call();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // Gravity belongs to the world and not to a body, so its line has no object to name.
        if (std::string(c.what) != "gravity") {
            EXPECT_NE(lines[0].find("Probe"), std::string::npos) << c.what << ": " << lines[0];
        }
    }
    lines.clear();
    // Steps while the log is still captured: a refused value that had been stored anyway would
    // show up here as another line or as a changed velocity.
    step();
    eng::set_log_sink(previous);
    EXPECT_TRUE(lines.empty());
    expect_near(rb->velocity(), {1, 0, 0}, 1e-6f, "nothing reached the body");
    EXPECT_TRUE(eng::is_finite(rb->position()));
    EXPECT_EQ(physics.gravity(), Vec3(0.0f));
}

// Every field finite, but the scaled shape beyond single precision: Bullet would get infinite
// bounds. Each is left out with one line naming its object, and the world steps on.
TEST_F(PhysicsForces, ShapesThatOverflowOnceScaledAreLeftOutWithOneLogLine) {
    // A sound body that shares the world with each broken shape. Its pose and velocity are checked
    // for infinities spreading from them, and its collider is the only one that should be counted.
    eng::RigidBody* probe = ball("Probe", {5, 0, 0}, 0.5f, {1, 0, 0});
    struct Case {
        const char* what;
        bool onBody;
        float scale;
        std::function<void(eng::GameObject*)> add;
    };
    // Each size fits a float, whose limit is about 3.4e38, but not once multiplied by the object's
    // scale: 1e30 x 1e10 = 1e40 for the sphere, 3e38 x 2 = 6e38 for the box. The last case
    // overflows through its centre offset, with an ordinary radius.
    const Case cases[] = {
        {"sphere", true, 1e10f, [&](eng::GameObject* o) { sphere(o, 1e30f); }},
        {"box", false, 2.0f, [&](eng::GameObject* o) { box(o, Vec3(3e38f, 1, 1)); }},
        {"capsule", true, 10.0f,
         [&](eng::GameObject* o) {
             auto* c = o->add_component<eng::CapsuleCollider>();
             c->set_height(3e38f);
         }},
        {"hull", false, 10.0f,
         [&](eng::GameObject* o) {
             o->add_component<eng::ConvexCollider>()->set_points({Vec3(0.0f), Vec3(3e38f, 1, 1)});
         }},
        {"centre", true, 10.0f,
         [&](eng::GameObject* o) { sphere(o, 0.5f)->set_center(Vec3(0, 3e38f, 0)); }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        auto previous = eng::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
        eng::GameObject* o = object(std::string("Huge ") + c.what);
        o->set_local_scale(Vec3(c.scale));
        o->set_active(false);  // the fields are all set when the collider joins
        if (c.onBody)
            body(o);
        c.add(o);
        o->set_active(true);
        // Two steps, so that a shape tried and reported again at each step would show as a second
        // line.
        step(2);
        eng::set_log_sink(previous);
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << (lines.empty() ? "" : lines.back());
        EXPECT_NE(lines[0].find(o->name()), std::string::npos) << lines[0];
        EXPECT_EQ(physics.collider_count(), 1) << c.what;
        EXPECT_TRUE(eng::is_finite(probe->position()) && eng::is_finite(probe->velocity()))
            << c.what;
        EXPECT_TRUE(eng::is_finite(o->position())) << c.what;
        // Removed so that the next case starts again from the probe alone and can expect a count
        // of 1.
        world.destroy(o);
        step();
    }
}

TEST_F(PhysicsForces, ObjectGivenANonFinitePoseKeepsItsBody) {
    eng::RigidBody* rb = ball("Lost", {1, 2, 3});
    std::vector<std::string> lines;
    auto previous = eng::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
    rb->game_object().set_position({std::nanf(""), 0, 0});
    // Three steps but one line expected: once the object has been put back at its body's pose,
    // later steps have nothing left to report.
    step(3);
    eng::set_log_sink(previous);
    EXPECT_EQ(lines.size(), 1u);
    expect_near(rb->position(), {1, 2, 3}, 1e-5f, "put back where the body is");
}

// A force too large for the simulation's numbers (the lightest body under the largest finite
// push) makes Bullet's velocity and position infinite; the body is put back where it was,
// stopped, with one log line, and its neighbour goes on as before.
TEST_F(PhysicsForces, BodyThrownOutOfTheSimulationsRangeIsPutBackAndStopped) {
    eng::RigidBody* lost = ball("Lost", {1, 2, 3}, 0.5f, Vec3(0.0f), 1e-9f);
    eng::RigidBody* other = ball("Other", {10, 0, 0}, 0.5f, {1, 0, 0});
    step();
    std::vector<std::string> lines;
    auto previous = eng::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
    // The force itself is finite, but divided by the mass of 1e-9 it gives an acceleration of
    // 3e47, and even 0.02 s of that is far beyond a float.
    lost->add_force({3e38f, 0, 0});
    step();
    // Restored before the first ASSERT, which leaves the test when it fails: the sink writes to a
    // local vector that would be gone by then.
    eng::set_log_sink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Lost"), std::string::npos) << lines[0];
    expect_near(lost->position(), {1, 2, 3}, 1e-5f, "put back");
    expect_near(lost->velocity(), Vec3(0.0f), 0.0f, "stopped");
    // Two steps at 1 unit per second: 10 + 2 x 0.02. The step in which the other body overflowed
    // still counted in full for this one.
    expect_near(other->position(), {10.04f, 0, 0}, 1e-5f, "the neighbour");
    step();
    expect_near(lost->position(), {1, 2, 3}, 1e-5f, "stays");
}

TEST_F(PhysicsForces, DragSlowsPerSecondWhateverTheStep) {
    eng::RigidBody* rb = ball("Draggy", {0, 0, 0}, 0.5f, {10, 0, 0});
    rb->set_drag(1.0f);
    step();
    // One step divides the speed by 1 + drag x step: 10 / 1.02 = 9.8039. The tolerance is tight
    // enough to tell this from 10 x (1 - 0.02) = 9.8.
    EXPECT_NEAR(rb->velocity().x, 10.0f / 1.02f, 1e-4f);
    // Over one second at half the step the loss is close to the same: about 1 / e.
    eng::RigidBody* fine = ball("Fine", {0, 50, 0}, 0.5f, {10, 0, 0});
    fine->set_drag(1.0f);
    world.time().set_fixed_step(0.01f);
    for (int i = 0; i < 100; ++i)
        world.frame(0.01f);
    const float fineV = fine->velocity().x;
    // A hundred divisions by 1.01 leave about 3.697, against 10 / e = 3.679, so the looser bound
    // of the next check covers the difference.
    EXPECT_NEAR(fineV, 10.0f * std::pow(1.0f / 1.01f, 100.0f), 1e-3f);
    EXPECT_NEAR(fineV, 10.0f / std::exp(1.0f), 0.05f);
}

TEST_F(PhysicsForces, MoveRotationTurnsTheBodyAtTheStepAndKeepsItsVelocity) {
    eng::RigidBody* rb = ball("Spinner", {0, 0, 0}, 0.5f, {0, 3, 0});
    const eng::Quat target = eng::angle_axis(30.0f, eng::right_axis());
    rb->move_rotation(target);
    step();
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1.
    EXPECT_NEAR(std::abs(glm::dot(rb->rotation(), target)), 1.0f, 1e-5f);
    EXPECT_NEAR(rb->velocity().y, 3.0f, 1e-5f);
    // The step still moves the body by its own velocity, 3 x 0.02, alongside the requested turn.
    EXPECT_NEAR(rb->position().y, 0.06f, 1e-5f);
    rb->move_position({5, 0, 0});
    step();
    EXPECT_NEAR(rb->position().x, 5.0f, 1e-5f);
}

TEST_F(PhysicsForces, AMoveAskedForOutOfTheWorldWaitsForTheBodyToReturn) {
    eng::RigidBody* away = ball("Away", {0, 0, 0}, 0.5f);
    eng::RigidBody* gone = ball("Gone", {0, 10, 0}, 0.5f);
    eng::RigidBody* here = ball("Here", {0, 20, 0}, 0.5f);
    step();
    away->set_enabled(false);
    away->move_position({5, 0, 0});
    gone->move_position({5, 10, 0});
    // Destroyed with its move still waiting, so the next step has to get by without this body.
    world.destroy(gone);
    here->move_position({5, 20, 0});
    step();
    EXPECT_NEAR(here->position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(away->position().x, 0.0f, 1e-5f) << "out of the world, not moved";
    away->set_enabled(true);
    step();
    EXPECT_NEAR(away->position().x, 5.0f, 1e-5f) << "moved at its first step back";
    // Set back by hand with no new request: a move kept after its first use would carry the body
    // to 5 again.
    here->game_object().set_position({0, 20, 0});
    step();
    EXPECT_NEAR(here->position().x, 0.0f, 1e-5f) << "a move is made once";
}

TEST_F(PhysicsForces, KinematicBodyIgnoresForcesAndPushesDynamicOnes) {
    eng::RigidBody* pusher = ball("Pusher", {0, 0, 0}, 0.5f);
    pusher->set_kinematic(true);
    // The surfaces start 0.2 apart, so at 0.05 a step the pusher reaches this body after about
    // four steps.
    eng::RigidBody* pushed = ball("Pushed", {1.2f, 0, 0}, 0.5f);
    step();
    pusher->add_force({1000, 0, 0});
    for (int i = 1; i <= 20; ++i) {
        pusher->move_position({0.05f * i, 0, 0});
        step();
    }
    // The last target, 20 x 0.05. Had the push of 1000 counted, it would have given a mass of 1 a
    // speed of 20 in one step.
    EXPECT_NEAR(pusher->position().x, 1.0f, 1e-5f);
    // With the pusher at 1 and both radii 0.5, bodies that just touch have this centre at 2; the
    // bound leaves 0.1 for contact softness.
    EXPECT_GT(pushed->position().x, 1.9f) << "pushed ahead of the kinematic body";
    // Switching to dynamic at run time takes forces again.
    pusher->set_kinematic(false);
    step();
    // Clears whatever speed the body has after its kinematic moves, so that the 10 read below
    // comes from the velocity change alone.
    pusher->set_velocity(Vec3(0.0f));
    pusher->add_force({0, 0, 10}, ForceMode::VelocityChange);
    EXPECT_NEAR(pusher->velocity().z, 10.0f, 1e-5f);
}

TEST_F(PhysicsForces, ScenePoseChangesTeleportTheBody) {
    eng::RigidBody* rb = ball("Jumper", {0, 0, 0}, 0.5f, {1, 0, 0});
    step();
    rb->game_object().set_position({100, 0, 0});
    step();
    EXPECT_NEAR(rb->position().x, 100.02f, 1e-4f) << "teleported, velocity kept";
    // A body on a child object follows its parent's move and writes back in world terms.
    eng::GameObject* carrier = object("Carrier", {0, 10, 0});
    eng::GameObject* child = object("Rider", {0, 0, 0}, 0, carrier);
    // Local to the carrier at (0, 10, 0), so the rider starts at (1, 10, 0) in the world.
    child->set_local_position({1, 0, 0});
    eng::RigidBody* rider = body(child, 1.0f, {0, 0, 5});
    sphere(child, 0.5f);
    step();
    EXPECT_NEAR(rider->position().z, 0.1f, 1e-5f);
    carrier->set_position({0, 20, 0});
    step();
    // The carrier brings y from 10 to 20, while z keeps the 0.1 of the first step and gains
    // another 5 x 0.02. A step result not written back to the child, or a velocity lost in the
    // move, would leave z short of 0.2.
    expect_near(rider->position(), {1, 20, 0.2f}, 1e-4f, "carried along");
}

}  // namespace
