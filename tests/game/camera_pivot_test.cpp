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
