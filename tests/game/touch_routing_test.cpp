// Touch routing: a finger holding a control is never a free touch (so it never turns or zooms
// the camera), other fingers are; the camera and planet buttons raise their one-shot flags.

#include <gtest/gtest.h>

#include "Scripts/General_Settings_CS.h"
#include "Scripts/Touch_Event_Listener_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "tests/engine/ui_fixture.h"

namespace {

// A control 200 x 100 centred at (240, 360) with a listener on its pointer events, and a
// camera button centred at (1040, 360) whose press raises the camera flag.
const char* kScene = R"({"format": 1, "objects": [
  {"name": "Touch_Observer", "components": [{"type": "Touch_Observer_CS"}]},
  {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
    {"name": "Launch_Button", "components": [
      {"type": "RectTransform", "anchoredPosition": [-400, 0], "sizeDelta": [200, 100]},
      {"type": "Image"},
      {"type": "Touch_Event_Listener_CS"},
      {"type": "PointerEvents",
       "onPointerDown": [{"target": "HUD/Launch_Button", "component": "Touch_Event_Listener_CS", "op": "Pointer_Down"}],
       "onPointerUp": [{"target": "HUD/Launch_Button", "component": "Touch_Event_Listener_CS", "op": "Pointer_Up"}]}
    ]},
    {"name": "Camera_Button", "components": [
      {"type": "RectTransform", "anchoredPosition": [400, 0], "sizeDelta": [200, 100]},
      {"type": "Image"},
      {"type": "Touch_Event_Listener_CS"},
      {"type": "PointerEvents",
       "onPointerDown": [{"target": "HUD/Camera_Button", "component": "Touch_Event_Listener_CS", "op": "Pointer_Down"},
                         {"target": "HUD/Camera_Button", "component": "Touch_Event_Listener_CS", "op": "CameraButtonDown"}],
       "onPointerUp": [{"target": "HUD/Camera_Button", "component": "Touch_Event_Listener_CS", "op": "Pointer_Up"}]}
    ]}
  ]}
]})";

const eng::Vec2 kOnControl{240.0f, 360.0f};
const eng::Vec2 kOffControl{640.0f, 600.0f};

class TouchRouting : public uitest::UiWorld {
protected:
    void SetUp() override {
        UiWorld::SetUp();
        if (!eng::ComponentRegistry::global().find("Touch_Observer_CS"))
            FAIL() << "game components not registered";
        load(kScene);
    }
    // The finger ids of this frame's free touches, as a reader after the frame would see them.
    std::vector<int> free_fingers() {
        std::vector<int> ids;
        for (const eng::Touch& t : Touch_Observer_CS::instance->free_touches())
            ids.push_back(t.fingerId);
        return ids;
    }
};

TEST_F(TouchRouting, AFingerHoldingAControlIsNeverFreeOthersAre) {
    EXPECT_TRUE(free_fingers().empty()) << "no touches, no free touches";
    step([](eng::InputState& in) { down(in, 0, kOnControl); });
    EXPECT_TRUE(free_fingers().empty());
    step([](eng::InputState& in) { move(in, 0, kOffControl); });
    EXPECT_TRUE(free_fingers().empty()) << "sliding off the control keeps the finger held";
    step([](eng::InputState& in) { down(in, 1, kOffControl + eng::Vec2(50.0f, 0.0f)); });
    EXPECT_EQ(free_fingers(), (std::vector<int>{1})) << "a second finger on free screen is free";
    step([](eng::InputState& in) { up(in, 0); });
    step();
    step([](eng::InputState& in) { down(in, 0, kOffControl); });
    EXPECT_EQ(free_fingers(), (std::vector<int>{1, 0})) << "once let go, the finger is free again";
}

TEST_F(TouchRouting, HidingAHeldControlFreesItsFingerFromTheNextFrame) {
    step([](eng::InputState& in) { down(in, 3, kOnControl); });
    ASSERT_TRUE(free_fingers().empty());
    world.find("HUD/Launch_Button")->set_active(false);
    step([](eng::InputState& in) { move(in, 3, kOffControl); });
    EXPECT_EQ(free_fingers(), (std::vector<int>{3}));
    world.find("HUD/Launch_Button")->set_active(true);
    step();
    EXPECT_EQ(free_fingers(), (std::vector<int>{3})) << "shown again, it holds no finger";
}

TEST_F(TouchRouting, TheCameraButtonRaisesItsFlagOncePressed) {
    General_Settings_CS::IsCameraButtonPressing = false;
    tap({1040.0f, 360.0f}, 7);
    EXPECT_TRUE(General_Settings_CS::IsCameraButtonPressing);
    EXPECT_EQ(widget<Touch_Event_Listener_CS>("HUD/Camera_Button").fingerID, -1);
    General_Settings_CS::IsCameraButtonPressing = false;
}

// Each of the three press handlers raises its own one-shot flag and no other.
TEST_F(TouchRouting, EachPressHandlerRaisesItsOwnFlag) {
    using G = General_Settings_CS;
    struct Case {
        const char* handler;
        void (*press)(Touch_Event_Listener_CS&);
    };
    // The flags in the order of the cases.
    bool* flags[] = {&G::IsCameraButtonPressing, &G::IsSwitchPlanetPlusButtonPressing,
                     &G::IsSwitchPlanetMinusButtonPressing};
    const Case cases[] = {
        {"camera", [](Touch_Event_Listener_CS& l) { l.CameraButtonDown(); }},
        {"planet plus", [](Touch_Event_Listener_CS& l) { l.SwitchPlanetPlusButtonDown(); }},
        {"planet minus", [](Touch_Event_Listener_CS& l) { l.SwitchPlanetMinusButtonDown(); }},
    };
    Touch_Event_Listener_CS& listener = widget<Touch_Event_Listener_CS>("HUD/Launch_Button");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].handler);
        for (bool* f : flags)
            *f = false;
        cases[i].press(listener);
        for (size_t k = 0; k < std::size(flags); ++k)
            EXPECT_EQ(*flags[k], k == i) << "flag " << k;
    }
    for (bool* f : flags)
        *f = false;
}

}  // namespace
