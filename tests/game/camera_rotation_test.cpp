// Turning the view: a one-finger drag on free screen turns the yaw target by 450 degrees per
// screen width and tilts the pitch target within +-90 degrees; a finger that jumps is dropped
// for that frame; a finger holding a control never turns the view.

#include "Scripts/Camera_Scripts/Camera_Rotation_Menu_CS.h"
#include "tests/game/camera_fixture.h"

namespace {

using camera::CameraTest;
using camera::down;
using camera::kWidth;
using camera::move;
using camera::up;
using eng::Vec2;

class CameraRotation : public CameraTest {
protected:
    // A drag of `frames` moves of `step` pixels from `from`, then the finger lifts.
    void drag(int finger, Vec2 from, Vec2 step, int moves) {
        frame(down(finger, from));
        for (int i = 1; i <= moves; ++i)
            frame(move(finger, from + step * static_cast<float>(i)));
        frame(up(finger));
        frames(3);  // the last input is applied and cleared
    }
};

// At 60 frames a second; a game paced to another frame rate scales each frame's drag by that
// rate over 60, so a finger turns the view alike at every rate (here the frames stay 1/60 s,
// so the turn shows the factor itself).
TEST_F(CameraRotation, ADragAcrossTheScreenWidthTurnsTheYawTargetBy450Degrees) {
    struct Case {
        int targetFrameRate;
        float turn;
    };
    const Case cases[] = {{60, 450.0f}, {30, 225.0f}, {120, 900.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetFrameRate);
        fresh_stage();
        world.app().targetFrameRate = c.targetFrameRate;
        frame();
        const eng::Vec3 before = rotation_target();
        // 20 moves of 1/20 of the width, each within the jump limit of 1/15.
        drag(0, {0.0f, 360.0f}, {kWidth / 20.0f, 0.0f}, 20);
        EXPECT_NEAR(rotation_target().y - before.y, c.turn, 1e-3f);
        EXPECT_FLOAT_EQ(rotation_target().z, before.z) << "a level drag leaves the pitch";
        frames(60);
        EXPECT_NEAR(rotation->game_object().local_euler_angles().y, rotation_target().y, 0.05f)
            << "the yaw follows its target, past 360 degrees";

        // The other way turns it back.
        drag(0, {kWidth, 360.0f}, {-kWidth / 20.0f, 0.0f}, 20);
        EXPECT_NEAR(rotation_target().y, before.y, 1e-3f);
    }
}

TEST_F(CameraRotation, PitchStopsAtNinetyDegreesEitherWay) {
    struct Case {
        const char* what;
        float step;  // pixels up per frame
        float limit;
    } cases[] = {{"a finger moving up lowers the pitch", 60.0f, -90.0f},
                 {"a finger moving down raises it", -60.0f, 90.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame();
        const float start = rotation_target().z;
        frame(down(0, {640.0f, 360.0f}));
        frame(move(0, {640.0f, 360.0f + c.step}));
        frames(2);
        EXPECT_EQ(rotation_target().z < start, c.limit < 0.0f) << "the first move tilts that way";
        for (int i = 2; i < 40; ++i)
            frame(move(0, {640.0f, 360.0f + c.step * static_cast<float>(i)}));
        frame(up(0));
        frames(60);
        EXPECT_FLOAT_EQ(rotation_target().z, c.limit);
        EXPECT_NEAR(rotation->game_object().local_euler_angles().z, c.limit, 0.05f);
        fresh_stage();  // the fixture is set up again, rig and all
    }
}

TEST_F(CameraRotation, AFingerJumpingMoreThanAFifteenthOfTheWidthIsDroppedForThatFrame) {
    frame();
    const float start = rotation_target().y;
    const float step = kWidth / 20.0f;  // 22.5 degrees a frame
    const float jump = kWidth / 10.0f;  // beyond kWidth / 15
    Vec2 at{100.0f, 360.0f};
    frame(down(0, at));
    for (int i = 0; i < 3; ++i)
        frame(move(0, at += Vec2(step, 0.0f)));
    frame(move(0, at += Vec2(jump, 0.0f)));  // dropped; the last frame's input stays once
    frame(move(0, at += Vec2(step, 0.0f)));  // taken up again from here: no turn this frame
    for (int i = 0; i < 3; ++i)
        frame(move(0, at += Vec2(step, 0.0f)));
    frame(up(0));
    frames(3);
    EXPECT_NEAR(rotation_target().y - start, 7 * 22.5f, 1e-3f)
        << "a jump that counted would have added " << jump * 0.15f / kWidth * 3000.0f;
}

TEST_F(CameraRotation, NeitherAHeldControlsFingerNorAPinchTurnsTheView) {
    control_holding(0);
    const eng::Vec3 start = rotation_target();
    drag(0, {100.0f, 300.0f}, {40.0f, 20.0f}, 10);
    EXPECT_EQ(rotation_target(), start) << "the finger holding a control";

    frame(camera::both(down(1, {500.0f, 360.0f}), down(2, {700.0f, 360.0f})));
    for (int i = 1; i <= 10; ++i)
        frame(camera::both(move(1, {500.0f - 20.0f * i, 360.0f}),
                           move(2, {700.0f + 20.0f * i, 360.0f})));
    frame(camera::both(up(1), up(2)));
    frames(3);
    EXPECT_EQ(rotation_target(), start) << "two free fingers pinch, they do not turn";
}

TEST_F(CameraRotation, NothingTurnsWhilePausedAndTheDragGoesOnAfter) {
    frame();
    const float start = rotation_target().y;
    frame(down(0, {100.0f, 360.0f}));
    frame(move(0, {164.0f, 360.0f}));
    Game_Controller_CS::Is_Paused = true;
    const eng::Vec3 shown = rotation->game_object().local_euler_angles();
    frame(move(0, {228.0f, 360.0f}));
    frames(5);
    EXPECT_EQ(rotation->game_object().local_euler_angles(), shown);
    Game_Controller_CS::Is_Paused = false;
    frame();
    frame(up(0));
    frames(3);
    // The move before the pause, then the one made during it, read after the pause from where
    // the finger was when it began.
    EXPECT_NEAR(rotation_target().y - start, 2 * 22.5f, 1e-3f);
}

TEST_F(CameraRotation, TheMenuVariantOnlyTilts) {
    eng::GameObject* menu = world.create_object("Menu_Rotation");
    menu->set_local_euler_angles({0.0f, 30.0f, 0.0f});
    auto* tilt = menu->add_component<Camera_Rotation_Menu_CS>();
    menu->add_component<Camera_Rotation_Input_CS>();
    rotation->set_enabled(false);  // one drag reader is enough here
    frame();
    drag(0, {100.0f, 200.0f}, {40.0f, 20.0f}, 10);
    frames(60);
    EXPECT_FLOAT_EQ(tilt->target_angles().y, 30.0f) << "a horizontal drag does nothing";
    EXPECT_NEAR(tilt->target_angles().z, -10 * 20.0f * 0.15f / kWidth * 3000.0f, 1e-3f);
    EXPECT_NEAR(menu->local_euler_angles().y, 30.0f, 1e-4f);
    EXPECT_NEAR(menu->local_euler_angles().z, tilt->target_angles().z, 0.05f);
}

}  // namespace
