// On-screen buttons: press feedback on real time, the click, and the desktop keys that press
// their mirrored buttons (action included, once a press).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Scripts/Game_Components.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/Touch_Event_Listener_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "Scripts/UI_Button_Pressing_Effect_CS.h"
#include "tests/engine/ui_fixture.h"

namespace {

// A pointer-down/up binding list: the touch listener and the press feedback of `path`, then
// `extra` (more bindings, JSON) on pointer down.
std::string pointer_events(const std::string& path, const std::string& extra = "") {
    auto bind = [&](const char* component, const char* op) {
        return std::string(R"({"target": ")") + path + R"(", "component": ")" + component +
               R"(", "op": ")" + op + R"("})";
    };
    return R"({"type": "PointerEvents", "onPointerDown": [)" +
           bind("Touch_Event_Listener_CS", "Pointer_Down") + "," +
           bind("UI_Button_Pressing_Effect_CS", "Button_Down") + extra + R"(], "onPointerUp": [)" +
           bind("Touch_Event_Listener_CS", "Pointer_Up") + "," +
           bind("UI_Button_Pressing_Effect_CS", "Button_Up") + "]}";
}

// A 160 x 80 button at `x`, `y` from the centre of a 1280 x 720 HUD, with no click sound (the
// feedback runs without one).
std::string button(const std::string& name, int x, int y, const char* type,
                   const std::string& click, const std::string& extraDown = "",
                   const std::string& extraComponents = "") {
    const std::string path = "HUD/" + name;
    return R"({"name": ")" + name + R"(", "components": [
      {"type": "RectTransform", "anchoredPosition": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [160, 80]},
      {"type": "Image"},
      {"type": "Touch_Event_Listener_CS"},
      {"type": "UI_Button_Pressing_Effect_CS", "buttonType": ")" +
           type + R"("},
      {"type": "AudioSource", "playOnAwake": false},
      )" + extraComponents +
           (click.empty() ? std::string() : R"({"type": "Button", "onClick": [)" + click + "]},") +
           pointer_events(path, extraDown) + "]}";
}

std::string note(const char* what) {
    return std::string(
               R"({"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": ")") +
           what + R"("})";
}

// `launchExtra`: more components of the launch button, after its press feedback (JSON).
std::string scene(const std::string& launchExtra = "") {
    const std::string plus =
        R"(,{"target": "HUD/Planet_Plus_Button", "component": "Touch_Event_Listener_CS", "op": "SwitchPlanetPlusButtonDown"})";
    const std::string camera =
        R"(,{"target": "HUD/Camera_Button", "component": "Touch_Event_Listener_CS", "op": "CameraButtonDown"})";
    return R"({"format": 1, "objects": [
  {"name": "Recorder", "components": [{"type": "UiRecorder"}]},
  {"name": "Touch_Observer", "components": [{"type": "Touch_Observer_CS"}]},
  {"name": "Game_Controller", "components": [{"type": "Game_Controller_CS"}]},
  {"name": "Planets", "components": [{"type": "Planet_Manager_CS", "nameText": "HUD/Planet_Name_Text"}], "children": [
    {"name": "A", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Planets/A", "Name": "A"}]},
    {"name": "B", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Planets/B", "Name": "B"}]},
    {"name": "C", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Planets/C", "Name": "C"}]}
  ]},
  {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    )" + button("Launch_Button", -400, 0, "Launch", note("launch"), "", launchExtra) +
           ",\n" + button("Prev_Button", 0, 200, "Debris_Left", note("prev")) + ",\n" +
           button("Camera_Button", 0, 0, "Camera", "", camera) + ",\n" +
           button("Planet_Plus_Button", 400, 0, "Planet_Right", "", plus) + ",\n" +
           button("Menu_Button", 0, -200, "None", note("menu")) + R"(,
    {"name": "Planet_Name_Text", "components": [{"type": "Text"}]}
  ]}
]})";
}

const eng::Vec2 kLaunch{240.0f, 360.0f};
const eng::Vec2 kPlanetPlus{1040.0f, 360.0f};

class Buttons : public uitest::UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        if (!eng::ComponentRegistry::global().find("UI_Button_Pressing_Effect_CS"))
            FAIL() << "game components not registered";
        reset_game_statics();
        load(scene());
    }
    void TearDown() override {
        UiWorld::TearDown();
        reset_game_statics();
    }
    UI_Button_Pressing_Effect_CS& effect(const std::string& name) {
        return widget<UI_Button_Pressing_Effect_CS>("HUD/" + name);
    }
    float scale(const std::string& name) { return world.find("HUD/" + name)->local_scale().x; }
    std::string planet() { return widget<eng::Text>("HUD/Planet_Name_Text").text; }
    using UiWorld::step;
    void step(int frames) {
        for (int i = 0; i < frames; ++i)
            step();
    }
    void key(int code, bool down) {
        step([&](eng::InputState& in) { down ? in.press_key(code) : in.release_key(code); });
    }
};

// A held button shrinks to 90 % of its rest scale and comes back to it: the scale the scene
// gave it, or the tablet layout's, which the adjuster sets after the feedback has started.
TEST_F(Buttons, AHeldButtonShrinksOnRealTimeAndGrowsBackWhenLetGo) {
    struct Case {
        const char* device;
        float rest;
    };
    const Case cases[] = {{"Linux PC", 1.0f}, {"iPad8,1", 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        world.clear();
        reset_game_statics();
        world.input().device_model = c.device;
        load(scene(R"({"type": "UI_Adjuster_CS", "adjustScale": 0.8, "adjustHeight": 0},)"));
        ASSERT_FLOAT_EQ(scale("Launch_Button"), c.rest);
        // Paused: time stands still, the feedback does not.
        Game_Controller_CS::Instance->Pause(true);
        step([](eng::InputState& in) { down(in, 0, kLaunch); });
        EXPECT_EQ(effect("Launch_Button").target_scale(), eng::Vec3(0.9f * c.rest));
        step();
        // 5 scale units a real second along the three axes together, in the frame of the
        // press and this one.
        const float moved = 2.0f * (5.0f / 60.0f) / std::sqrt(3.0f);
        EXPECT_FLOAT_EQ(scale("Launch_Button"), std::max(0.9f * c.rest, c.rest - moved));
        step(2);
        EXPECT_FLOAT_EQ(scale("Launch_Button"), 0.9f * c.rest);
        step([](eng::InputState& in) { up(in, 0); });
        step(2);
        EXPECT_FLOAT_EQ(scale("Launch_Button"), c.rest) << "back to its rest scale";
        step(10);
        EXPECT_FLOAT_EQ(scale("Launch_Button"), c.rest);
        EXPECT_EQ(recorder().count("launch"), 1);
    }
}

TEST_F(Buttons, AButtonHiddenWhileHeldReturnsToFullSizeWhenShownAgain) {
    step([](eng::InputState& in) { down(in, 0, kLaunch); });
    step(3);
    ASSERT_EQ(scale("Launch_Button"), 0.9f);
    world.find("HUD/Launch_Button")->set_active(false);
    step();
    world.find("HUD/Launch_Button")->set_active(true);
    step(3);
    EXPECT_EQ(scale("Launch_Button"), 1.0f);
    EXPECT_EQ(effect("Launch_Button").target_scale(), eng::Vec3(1.0f));
}

TEST_F(Buttons, PressAndReleaseInOneFrameLeaveTheScaleAlone) {
    UI_Button_Pressing_Effect_CS& e = effect("Menu_Button");
    e.Button_Down();
    e.Button_Up();
    step();
    EXPECT_EQ(e.target_scale(), eng::Vec3(1.0f));
    EXPECT_EQ(e.current_scale(), eng::Vec3(1.0f));
    EXPECT_EQ(scale("Menu_Button"), 1.0f);
}

TEST_F(Buttons, TwoPressesInOneFrameSwitchThePlanetOnce) {
    ASSERT_EQ(planet(), "A");
    step([](eng::InputState& in) {
        down(in, 0, kPlanetPlus);
        down(in, 1, kPlanetPlus + eng::Vec2(20.0f, 0.0f));
    });
    EXPECT_EQ(planet(), "B") << "one flag, one step, however many presses raised it";
    step();
    EXPECT_EQ(planet(), "B");
}

// Each key of the mirror presses its button once per press: the action runs once however long
// the key is held, the button shrinks while held, and comes back when the key is released.
TEST_F(Buttons, AKeyPressTriggersItsButtonsActionOnce) {
    struct Case {
        int key;
        const char* button;
        const char* note;  // the click's note, or none
    };
    const Case cases[] = {
        {General_Settings_CS::launchKeyCode, "Launch_Button", "launch"},
        {General_Settings_CS::switchDebrisMinusKeyCode, "Prev_Button", "prev"},
        {General_Settings_CS::cameraKeyCode, "Camera_Button", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        General_Settings_CS::IsCameraButtonPressing = false;
        key(c.key, true);
        step(3);
        EXPECT_EQ(scale(c.button), 0.9f);
        if (c.note)
            EXPECT_EQ(recorder().count(c.note), 1);
        else
            EXPECT_TRUE(General_Settings_CS::IsCameraButtonPressing);
        key(c.key, false);
        step(3);
        EXPECT_EQ(scale(c.button), 1.0f);
    }
    EXPECT_EQ(widget<Touch_Event_Listener_CS>("HUD/Launch_Button").fingerID, -1)
        << "a key holds no finger";
    EXPECT_EQ(recorder().calls.size(), 2u) << "nothing else ran";
}

// A key presses its button as a finger would, but holds no finger: a finger that holds the
// button (slid off it onto free screen) stays held through the key's press and release, so it
// never turns the view.
TEST_F(Buttons, AKeyLeavesTheFingerThatHoldsItsButton) {
    const Touch_Event_Listener_CS& listener = widget<Touch_Event_Listener_CS>("HUD/Launch_Button");
    auto free_fingers = [] {
        std::vector<int> ids;
        for (const eng::Touch& t : Touch_Observer_CS::instance->free_touches())
            ids.push_back(t.fingerId);
        return ids;
    };
    step([](eng::InputState& in) { down(in, 500, kLaunch); });
    step([](eng::InputState& in) { move(in, 500, {640.0f, 650.0f}); });
    ASSERT_EQ(listener.fingerID, 500);
    for (bool press : {true, false}) {
        SCOPED_TRACE(press ? "key down" : "key up");
        key(General_Settings_CS::launchKeyCode, press);
        step([](eng::InputState& in) { move(in, 500, {700.0f, 650.0f}); });
        EXPECT_EQ(listener.fingerID, 500);
        EXPECT_TRUE(free_fingers().empty()) << "the finger on the button is not free";
    }
    step([](eng::InputState& in) { up(in, 500); });
    EXPECT_EQ(listener.fingerID, -1);
    EXPECT_EQ(recorder().count("launch"), 1) << "the key's press; the finger went up off it";
}

TEST_F(Buttons, KeysPressNoButtonThatIsNotShown) {
    widget<eng::Canvas>("HUD").set_enabled(false);
    key(General_Settings_CS::launchKeyCode, true);
    key(General_Settings_CS::launchKeyCode, false);
    world.find("HUD/Planet_Plus_Button")->set_active(false);
    widget<eng::Canvas>("HUD").set_enabled(true);
    key(General_Settings_CS::switchPlanetPlusKeyCode, true);
    step();
    EXPECT_EQ(recorder().count("launch"), 0);
    EXPECT_EQ(planet(), "A");
}

}  // namespace
