// The pivot: planet view glides to the selected planet; body view sits exactly on the selected
// craft every frame; the camera button toggles once however often it was pressed in a frame,
// waits out a pause, and without a craft to follow leaves the view (and the zoom) as it was.

#include "tests/game/camera_fixture.h"

namespace {

using camera::CameraTest;
using camera::down;
using camera::move;
using camera::up;
using eng::Vec3;

class CameraPivot : public CameraTest {
protected:
    void press_camera_button() { General_Settings_CS::IsCameraButtonPressing = true; }

    Game_Controller_CS& controller() {
        return *world.find("Controller")->get_component<Game_Controller_CS>();
    }

    static Vec3 body_position(eng::GameObject* craft) {
        return craft->get_component<Debris_ID_CS>()->Body_Transform->position();
    }
};

TEST_F(CameraPivot, GlidesToANewlySelectedPlanet) {
    frames(10);
    ASSERT_EQ(pivot->Current_Type, 1);
    eng::GameObject* far = world.create_object("Far");
    far->set_position({100.0f, 0.0f, 0.0f});
    auto* farPlanet = far->add_component<Planet_Gravity_CS>();
    farPlanet->Planet_Transform = far;
    farPlanet->Radius = 10.0f;
    Planet_Manager_CS::Selected_Planet_Script = farPlanet;

    // Farther than about 31.6 units, one step of a 0.15 s smoothing in real time.
    const Vec3 from = pivot_object().position();
    Vec3 velocity{0.0f};
    const Vec3 expected = eng::smooth_damp(from, far->position(), velocity, 0.15f, camera::kFrame);
    frame();
    EXPECT_NEAR(glm::distance(pivot_object().position(), expected), 0.0f, 1e-3f);
    EXPECT_GT(glm::distance(pivot_object().position(), far->position()), 50.0f)
        << "it glides, it does not jump";
    frames(120);
    EXPECT_NEAR(glm::distance(pivot_object().position(), far->position()), 0.0f, 0.01f);
    EXPECT_NEAR(glm::dot(pivot_object().forward(), Vec3(0.0f, -1.0f, 0.0f)), 1.0f, 1e-4f)
        << "planet view looks straight down";
}

// Each physics step the pivot turns a fraction of the way to its target, on real time: in
// planet view 4 a second toward straight down; in body view toward the craft's planet, 10 a
// second at the surface falling to 1 from 50 units up. At half speed the steps are half as
// long in game time and the pivot turns as much per real second.
TEST_F(CameraPivot, EachStepTurnsTowardItsTargetAtItsRateOnRealTime) {
    struct Case {
        const char* what;
        float out;  // the craft's distance beyond the planet's collider; none for planet view
        float timeScale;
    };
    const Case cases[] = {
        {"planet view", -1.0f, 1.0f},
        {"planet view at half speed", -1.0f, 0.5f},
        {"body view near the surface", 5.0f, 1.0f},
        {"body view near the surface at half speed", 5.0f, 0.5f},
        {"body view high up", 80.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_stage();
        frames(5);
        float rate = 4.0f;  // per real second
        if (c.out >= 0.0f) {
            // Standing still beside the planet (which pulls nothing here).
            eng::GameObject* craft = this->craft({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
            ASSERT_NE(craft, nullptr);
            const Vec3 offset = body_position(craft) - craft->position();
            craft->set_position(Vec3(20.0f + c.out, 0.0f, 0.0f) - offset);
            frame();
            press_camera_button();
            frames(2);
            ASSERT_EQ(pivot->Current_Type, 0);
            const float height = Planet_Manager_CS::Closest_Planet_Surface_Dist;
            rate = 10.0f - 9.0f * std::min(1.0f, height / 50.0f);
            ASSERT_TRUE(c.out < 50.0f ? rate > 5.0f : rate == 1.0f) << height;
        }
        // As the speed switch sets them: the same 60 steps a real second.
        world.time().set_time_scale(c.timeScale);
        world.time().set_fixed_step(c.timeScale * camera::kFrame);
        frame();  // the step left over from the last speed is taken
        pivot_object().set_euler_angles({10.0f, 30.0f, 0.0f});  // away from either target
        const eng::Quat from = pivot_object().rotation();
        const Vec3 toward = c.out < 0.0f
                                ? Vec3(0.0f, -1.0f, 0.0f)
                                : glm::normalize(Planet_Manager_CS::Closest_Planet_Position -
                                                 pivot_object().position());
        const eng::Quat target = eng::look_rotation(toward, pivot_object().up());
        frame();
        const eng::Quat expected = eng::lerp_rotation(from, target, rate * camera::kFrame);
        EXPECT_GT(std::abs(glm::dot(pivot_object().rotation(), expected)), 1.0f - 1e-6f)
            << "forward (" << pivot_object().forward().x << ", " << pivot_object().forward().y
            << ", " << pivot_object().forward().z << ")";
        EXPECT_LT(std::abs(glm::dot(from, expected)), 1.0f - 1e-6f) << "it turned";
    }
}

TEST_F(CameraPivot, BodyViewSitsExactlyOnTheSelectedCraftAndFacesItsPlanet) {
    frames(5);
    // Drifting slowly sideways (the planet pulls nothing here).
    eng::GameObject* craft = this->craft({0.0f, 45.0f, 0.0f}, {1.5f, 0.0f, 0.0f});
    ASSERT_NE(craft, nullptr);
    frame();
    press_camera_button();
    frame();
    ASSERT_EQ(pivot->Current_Type, 0);
    EXPECT_FALSE(General_Settings_CS::IsCameraButtonPressing) << "the pivot consumed the press";
    for (int i = 0; i < 120; ++i) {
        frame();
        ASSERT_EQ(pivot_object().position(), body_position(craft)) << "frame " << i;
    }
    const Vec3 toPlanet = glm::normalize(planet->game_object().position() - body_position(craft));
    EXPECT_GT(glm::dot(pivot_object().forward(), toPlanet), 0.999f);
    EXPECT_FLOAT_EQ(zoom->target_fov(), 60.0f);
    const float rest = 1.0f - Planet_Manager_CS::Closest_Planet_Surface_Dist / 100.0f;
    EXPECT_NEAR(zoom->target_distance(), 10.0f + 40.0f * (1.0f - rest * rest), 1e-4f)
        << "the distance follows the craft's height";

    // Pressed again: back to the planet.
    press_camera_button();
    frame();
    EXPECT_EQ(pivot->Current_Type, 1);
    EXPECT_FLOAT_EQ(zoom->target_distance(), 70.0f);
}

TEST_F(CameraPivot, WithoutACraftTheCameraButtonStaysInPlanetViewAndLeavesTheZoom) {
    frames(5);
    // Pinch the planet view nearer, so a planet view told again would show (back to 70).
    frame(camera::both(down(1, {540.0f, 300.0f}), down(2, {740.0f, 300.0f})));
    frame(move(2, {1240.0f, 300.0f}));
    frame(camera::both(up(1), up(2)));
    frame();
    ASSERT_FLOAT_EQ(zoom->target_distance(), 45.0f);

    press_camera_button();
    frame();
    EXPECT_EQ(pivot->Current_Type, 1);
    EXPECT_FALSE(General_Settings_CS::IsCameraButtonPressing);
    EXPECT_FLOAT_EQ(zoom->target_distance(), 45.0f) << "the zoom was not told a view";
}

TEST_F(CameraPivot, ThePressReselectsWhenTheSelectedCraftIsGone) {
    frames(5);
    eng::GameObject* first = craft({0.0f, 45.0f, 0.0f}, {9.0f, 0.0f, 0.0f}, "Sat_A");
    eng::GameObject* second = craft({0.0f, -45.0f, 0.0f}, {-9.0f, 0.0f, 0.0f}, "Sat_A");
    frame();
    ASSERT_EQ(registry->Selected_Debris_ID_Script.get(), second->get_component<Debris_ID_CS>());
    world.destroy(second);
    frame();
    ASSERT_EQ(registry->Selected_Debris_ID_Script.get(), nullptr);

    press_camera_button();
    frame();
    EXPECT_EQ(pivot->Current_Type, 0);
    EXPECT_EQ(registry->Selected_Debris_ID_Script.get(), first->get_component<Debris_ID_CS>());
    EXPECT_EQ(pivot_object().position(), body_position(first));
}

TEST_F(CameraPivot, PressesToggleOncePerFrameAndWaitOutAPause) {
    frames(5);
    ASSERT_NE(craft({0.0f, 45.0f, 0.0f}, {9.0f, 0.0f, 0.0f}), nullptr);
    frame();
    auto* button = world.create_object("Camera_Button")->add_component<Touch_Event_Listener_CS>();
    frame();

    struct Case {
        int presses;
        int view;
    } cases[] = {{2, 0}, {3, 1}, {1, 0}, {2, 1}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.presses; ++i)
            button->CameraButtonDown();
        frame();
        EXPECT_EQ(pivot->Current_Type, c.view) << c.presses << " presses in one frame";
    }

    controller().Pause(true);
    button->CameraButtonDown();
    const Vec3 held = pivot_object().position();
    frames(10);
    EXPECT_EQ(pivot->Current_Type, 1) << "nothing switches during the pause";
    EXPECT_TRUE(General_Settings_CS::IsCameraButtonPressing) << "the press waits";
    EXPECT_EQ(pivot_object().position(), held);
    controller().Pause(false);
    frame();
    EXPECT_EQ(pivot->Current_Type, 0) << "the first frame after the pause switches";
    frames(5);
    EXPECT_EQ(pivot->Current_Type, 0) << "once";
}

}  // namespace
