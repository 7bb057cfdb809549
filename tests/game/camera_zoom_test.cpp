// The zoom: in planet view a pinch moves the camera between 2R + 5 (30 for a midpoint) and 400
// units; in body view the distance follows the craft's height and a pinch narrows or widens
// the view, never below the angle that keeps the widest view's height at distance 5.

#include <cmath>

#include "tests/game/camera_fixture.h"

namespace {

using camera::both;
using camera::CameraTest;
using camera::down;
using camera::kWidth;
using camera::move;
using camera::up;

class CameraZoom : public CameraTest {
protected:
    // Two fingers `apart` pixels apart, then `apart + spread` (negative: closing), then lifted.
    // Returns the pinch input of the frame the fingers moved.
    float pinch(float apart, float spread) {
        const float left = 640.0f - apart / 2.0f;
        frame(both(down(1, {left, 300.0f}), down(2, {left + apart, 300.0f})));
        frame(move(2, {left + apart + spread, 300.0f}));
        const float input = zoom->Zoom_Input;
        frame(both(up(1), up(2)));
        frame();
        return input;
    }

    // The narrowest body-view angle at the camera's present distance.
    float narrowest() const {
        return 2.0f * std::atan(std::tan(30.0f * 0.017453292f) * 5.0f / zoom->current_distance()) *
               57.29578f;
    }
};

TEST_F(CameraZoom, AFirstPlanetOfRadiusTenStartsAtTargetDistanceFifty) {
    planet->Radius = 10.0f;
    frame();
    EXPECT_EQ(pivot->Current_Type, 1) << "every stage starts in planet view";
    EXPECT_FLOAT_EQ(zoom->target_distance(), 50.0f);
    // From the scene's 100 units out, one step of a 0.1 s smoothing a frame.
    float velocity = 0.0f;
    const float first = eng::smooth_damp(100.0f, 50.0f, velocity, 0.1f, camera::kFrame);
    EXPECT_FLOAT_EQ(zoom->current_distance(), first);
    EXPECT_GT(first, 90.0f) << "it glides, it does not jump";
    frames(120);
    EXPECT_NEAR(glm::length(zoom->game_object().local_position() - eng::Vec3(50, 0, 0)), 0.0f,
                0.01f)
        << "the camera glides there from where the scene put it";
}

TEST_F(CameraZoom, APinchOfOnePercentOfTheWidthGivesMinusFiveHundredths) {
    frame();
    // Planet view: the distance target shrinks by 0.4 x k, k = 1 + 19 x distance / 400.
    frames(120);
    const float before = zoom->target_distance();
    const float k = 1.0f + 19.0f * zoom->current_distance() / 400.0f;
    EXPECT_NEAR(pinch(200.0f, kWidth * 0.01f), -0.05f, 1e-6f);
    EXPECT_NEAR(zoom->target_distance(), before - 0.4f * k, 1e-4f);
    EXPECT_FLOAT_EQ(zoom->target_fov(), 60.0f) << "planet view keeps the widest view";

    // Body view: the field-of-view target shrinks by 10 %, the distance is left alone.
    zoom->Switch_Type(0);
    Planet_Manager_CS::Closest_Planet_Surface_Dist = 100.0f;
    frames(60);
    EXPECT_FLOAT_EQ(zoom->target_distance(), 50.0f);
    EXPECT_NEAR(pinch(200.0f, kWidth * 0.01f), -0.05f, 1e-6f);
    EXPECT_NEAR(zoom->target_fov(), 54.0f, 1e-4f);
    EXPECT_FLOAT_EQ(zoom->target_distance(), 50.0f) << "the pinch never moves the body view";
    frames(60);
    EXPECT_NEAR(lens->fieldOfView, 54.0f, 0.01f) << "the camera's view follows";
}

TEST_F(CameraZoom, TenPercentDropsTheBodyViewToTheNarrowestAngle) {
    frame();
    zoom->Switch_Type(0);
    Planet_Manager_CS::Closest_Planet_Surface_Dist = 25.0f;
    frames(120);
    EXPECT_NEAR(pinch(200.0f, kWidth * 0.1f), -0.5f, 1e-6f);
    EXPECT_NEAR(zoom->target_fov(), narrowest(), 1e-3f);
    EXPECT_NEAR(narrowest(),
                2.0f * std::atan(std::tan(30.0f * 0.017453292f) * 5.0f / 27.5f) * 57.29578f, 0.01f)
        << "at the automatic distance of 27.5";
    // Closing the fingers widens it again, never past the widest.
    for (int i = 0; i < 4; ++i)
        pinch(1000.0f, -800.0f);
    EXPECT_FLOAT_EQ(zoom->target_fov(), 60.0f);
}

TEST_F(CameraZoom, ThePlanetViewDistanceStaysWithinItsClamp) {
    struct Case {
        float radius;
        bool midpoint;
        float nearest;
    } cases[] = {{20.0f, false, 45.0f}, {10.0f, false, 25.0f}, {20.0f, true, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius << " midpoint " << c.midpoint);
        planet->Radius = c.radius;
        planet->Is_Midpoint = c.midpoint;
        frame();
        for (int i = 0; i < 4; ++i)
            pinch(200.0f, 1000.0f);  // spreading: nearer
        EXPECT_FLOAT_EQ(zoom->target_distance(), c.nearest);
        for (int i = 0; i < 12; ++i) {
            pinch(1100.0f, -1000.0f);  // closing: farther
            EXPECT_LE(zoom->target_distance(), 400.0f);
        }
        EXPECT_FLOAT_EQ(zoom->target_distance(), 400.0f);
        fresh_stage();  // the fixture is set up again, rig and all
    }
}

TEST_F(CameraZoom, ANearerNewPlanetPushesTheCameraOutWithoutAPinch) {
    frame();
    for (int i = 0; i < 4; ++i)
        pinch(200.0f, 1000.0f);
    ASSERT_FLOAT_EQ(zoom->target_distance(), 45.0f);
    planet->Radius = 40.0f;  // as if a bigger planet were selected
    frame();
    EXPECT_FLOAT_EQ(zoom->target_distance(), 85.0f);
}

TEST_F(CameraZoom, TheAutomaticDistanceFollowsTheHeightAboveThePlanet) {
    frame();
    zoom->Switch_Type(0);
    struct Case {
        float height;
        float distance;
    } cases[] = {{0.0f, 10.0f},   {25.0f, 27.5f},  {50.0f, 40.0f}, {75.0f, 47.5f},
                 {100.0f, 50.0f}, {250.0f, 50.0f}, {-3.0f, 10.0f}};
    for (const Case& c : cases) {
        Planet_Manager_CS::Closest_Planet_Surface_Dist = c.height;
        frame();
        EXPECT_FLOAT_EQ(zoom->target_distance(), c.distance) << "height " << c.height;
    }
    Planet_Manager_CS::Closest_Planet_Surface_Dist = std::nanf("");
    frame();
    EXPECT_FLOAT_EQ(zoom->target_distance(), 10.0f) << "an unknown height counts as the surface";
}

TEST_F(CameraZoom, HeldFingersThreeFingersAndThePauseNeverZoom) {
    frame();
    frames(120);
    const float start = zoom->target_distance();
    control_holding(1);
    pinch(200.0f, 300.0f);
    EXPECT_FLOAT_EQ(zoom->target_distance(), start) << "one of the fingers holds a control";
    fresh_stage();
    frames(121);

    frame(both(both(down(1, {300.0f, 300.0f}), down(2, {500.0f, 300.0f})),
               down(3, {700.0f, 300.0f})));
    frame(move(2, {900.0f, 300.0f}));
    EXPECT_FLOAT_EQ(zoom->Zoom_Input, 0.0f) << "three fingers";
    EXPECT_FALSE(zoom->Is_Zooming);
    frame(both(both(up(1), up(2)), up(3)));
    frame();

    frame(both(down(1, {300.0f, 300.0f}), down(2, {500.0f, 300.0f})));
    ASSERT_TRUE(zoom->Is_Zooming);
    Game_Controller_CS::Is_Paused = true;
    const eng::Vec3 shown = zoom->game_object().local_position();
    frame(move(2, {900.0f, 300.0f}));
    frame(both(up(1), up(2)));
    frames(3);
    EXPECT_FLOAT_EQ(zoom->target_distance(), start);
    EXPECT_EQ(zoom->game_object().local_position(), shown);
    EXPECT_TRUE(zoom->Is_Zooming) << "the pinch state waits for the pause to end";
    Game_Controller_CS::Is_Paused = false;
}

}  // namespace
