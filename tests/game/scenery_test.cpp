// The scenery: a planet's spin, the figure-eight flight, the sun light and the lens flare.

#include <gtest/gtest.h>

#include "Scripts/Eight_Motion_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Lens_Flare_Control_CS.h"
#include "Scripts/Light_Control_CS.h"
#include "Scripts/Planet_Rotation_CS.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "tests/support/headless_engine.h"

namespace {

using eng::Vec3;

// The physics step of 0.02 s matches the frame length that seconds() plays, so a test can count
// simulated time in whole frames. The controller is created before any scenery, and the tests
// pause and resume the game through it.
struct Scenery : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    Game_Controller_CS* controller = nullptr;
    void SetUp() override {
        world.time().set_fixed_step(0.02f);
        controller = world.create_object("Controller")->add_component<Game_Controller_CS>();
    }
    // The argument is real time: 1.0 plays 50 frames and 0.02 plays one. It rounds because s * 50
    // can fall just below a whole number, where a plain cast would lose a frame.
    void seconds(float s) { headless.frames(static_cast<int>(std::lround(s * 50.0f)), 0.02f); }
};

TEST_F(Scenery, APlanetTurnsBySimulatedTime) {
    eng::GameObject* pivot = world.create_object("Pivot");
    pivot->set_euler_angles(Vec3(-90, 0, 0));
    pivot->add_component<Planet_Rotation_CS>();  // -19: z grows 19 degrees a second
    seconds(1.0f);
    EXPECT_NEAR(pivot->euler_angles().z, 19.0f, 1e-3f);
    world.time().set_time_scale(0.5f);
    seconds(1.0f);  // one real second at half speed
    // The half-speed second adds 19 * 0.5 = 9.5 degrees to the 19 already turned.
    EXPECT_NEAR(pivot->euler_angles().z, 28.5f, 1e-3f);
    controller->Pause(true);
    seconds(1.0f);
    EXPECT_NEAR(pivot->euler_angles().z, 28.5f, 1e-3f) << "no steps while paused";
}

TEST_F(Scenery, TheFigureEightFollowsItsPathFacingAlongIt) {
    eng::GameObject* path = world.create_object("Path");
    path->set_position(Vec3(10, 0, 0));
    // The parent is both moved and tilted, so local and world coordinates differ: the path is
    // checked in local space and the facing in world space.
    path->set_euler_angles(Vec3(60, 0, 0));
    eng::GameObject* moon = world.create_object("Moon", path);
    moon->set_local_position(Vec3(50, 0, 3));
    auto* eight = moon->add_component<Eight_Motion_CS>();
    const eng::Quat start = moon->rotation();
    seconds(0.02f);
    EXPECT_EQ(moon->rotation(), start) << "the first frame does not move it, nor turn it";
    for (int i = 0; i < 100; ++i) {
        const Vec3 before = moon->position();
        seconds(0.02f);
        // The motionless first frame used count 0, so pass i = 0 expects x = 50 * cos(0.02), about
        // 49.99, and y = 25 * sin(0.04), about 1.
        const float c = (i + 1) * 0.02f;  // count before this frame's motion
        const Vec3 local = moon->local_position();
        EXPECT_NEAR(local.x, 50.0f * std::cos(c), 1e-3f);
        EXPECT_NEAR(local.y, 25.0f * std::sin(2.0f * c), 1e-3f);
        EXPECT_EQ(local.z, 3.0f);
        // This is the world displacement of the last frame only. It is never zero on this curve,
        // so it can be normalized, and a dot product above 0.9999 allows less than one degree
        // between it and the facing.
        const Vec3 moved = glm::normalize(moon->position() - before);
        EXPECT_GT(glm::dot(moon->forward(), moved), 0.9999f) << "faces along its path";
    }
    controller->Pause(true);
    const Vec3 held = moon->local_position();
    seconds(0.5f);
    EXPECT_EQ(moon->local_position(), held);
    controller->Pause(false);
    test::set_field(*eight, "countSpeed", "0");
    // These frames let the last turn finish before the rotation is read, so the 25 frames after it
    // must leave the rotation exactly equal.
    seconds(0.1f);
    const eng::Quat still = moon->rotation();
    seconds(0.5f);
    EXPECT_EQ(moon->rotation(), still) << "no turning without motion";
}

TEST_F(Scenery, TheSunRidesWithTheCameraAndComesBackToItsAngles) {
    eng::GameObject* camera = world.create_object("Camera");
    camera->set_position(Vec3(5, 6, 7));
    camera->set_euler_angles(Vec3(0, 45, 0));
    eng::GameObject* sun = world.create_object("Sun");
    sun->set_position(Vec3(1, 2, 3));
    sun->set_euler_angles(Vec3(26.7f, 51.8f, 0));
    auto* light = sun->add_component<Light_Control_CS>();
    // The value is JSON text, so an object path carries its own quotes inside the C++ string.
    test::set_field(*light, "cameraTransform", "\"Camera\"");
    EXPECT_EQ(Light_Control_CS::Instance.get(), light);
    light->Switch_Light(false);
    EXPECT_EQ(sun->parent(), camera);
    EXPECT_NEAR(glm::length(sun->local_euler_angles() - Vec3(30, 0, 0)), 0.0f, 1e-4f);
    // While the sun is the camera's child, this turn carries it along. Switching back therefore
    // has to restore the original angles instead of keeping the current world rotation.
    camera->set_euler_angles(Vec3(0, 90, 0));
    light->Switch_Light(true);
    EXPECT_EQ(sun->parent(), nullptr);
    // Only the angles come back: the sun goes to the origin, not to the (1, 2, 3) it was placed
    // at.
    EXPECT_EQ(sun->position(), Vec3(0.0f));
    EXPECT_NEAR(glm::length(sun->euler_angles() - Vec3(26.7f, 51.8f, 0)), 0.0f, 1e-3f);
}

TEST_F(Scenery, TheLensFlareFadesBehindAPlanetAtFourARealSecond) {
    eng::GameObject* camera = world.create_object("Camera");
    camera->set_position(Vec3(0, 0, -100));
    eng::GameObject* sun = world.create_object("Flare");
    sun->set_position(Vec3(0, 0, 500));
    auto* flare = sun->add_component<eng::LensFlare>();
    flare->intensity = 0.8f;
    auto* control = sun->add_component<Lens_Flare_Control_CS>();
    test::set_field(*control, "cameraTransform", "\"Camera\"");
    test::set_field(*control, "lensFlare", "\"Flare\"");
    eng::GameObject* planet = world.create_object("Planet");
    planet->set_layer(15);
    // The line of sight runs along z from -100 to 500. With radius 20 the planet is well clear of
    // it at y = 200 and blocks it at the origin.
    planet->set_position(Vec3(0, 200, 0));
    planet->add_component<eng::SphereCollider>()->set_radius(20.0f);
    headless.frames(1, 0.05f);
    EXPECT_FLOAT_EQ(flare->intensity, 0.8f) << "a clear view keeps the authored intensity";

    planet->set_position(Vec3(0, 0, 0));  // between the sun and the camera
    controller->Pause(true);              // real time runs on while paused
    headless.frames(1, 0.05f);
    // The fade is 4 units of intensity a second, not a share of the starting 0.8: 4 * 0.05 = 0.2
    // comes off, leaving 0.6.
    EXPECT_NEAR(flare->intensity, 0.6f, 1e-5f);
    headless.frames(3, 0.05f);
    EXPECT_LT(flare->intensity, 1e-6f);
    // Three steps of 0.2 from 0.6 may leave a tiny rounding remainder, so one more frame is played
    // and the result must then be exactly 0, not below it.
    headless.frames(1, 0.05f);
    EXPECT_EQ(flare->intensity, 0.0f) << "lands exactly on 0";
    planet->set_position(Vec3(0, 200, 0));
    headless.frames(1, 0.1f);
    EXPECT_NEAR(flare->intensity, 0.4f, 1e-5f);
    // At 0.4 a frame the first of these reaches about 0.8, and the second must stop there instead
    // of brightening past the starting value.
    headless.frames(2, 0.1f);
    EXPECT_EQ(flare->intensity, 0.8f);
}

}  // namespace
