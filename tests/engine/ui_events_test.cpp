// UI events from injected touches: taps, held controls, several fingers, toggle groups,
// sliders, blocked and switched-off controls, the immediate-mode button.

#include <gtest/gtest.h>

#include "tests/engine/ui_fixture.h"

namespace {

using uitest::UiRecorder;
using Call = UiRecorder::Call;
using eng::Vec2;

// Points in screen pixels with y going up from the bottom, for a screen of 1280 by 720. They must
// stay on the controls of the scene that load() builds, and the last one on none.
constexpr Vec2 kLaunch{240, 360};
constexpr Vec2 kCamera{1040, 360};
constexpr Vec2 kScale100{640, 610};
constexpr Vec2 kScale75{640, 510};
constexpr Vec2 kScale50{640, 410};
constexpr Vec2 kFreeScreen{640, 250};

class UiEvents : public uitest::UiWorld {};

TEST_F(UiEvents, TapFiresTheBoundOperationOnce) {
    load();
    tap(kLaunch, 3);
    // Idle frames after the tap: an operation that fired again while no finger is down would add
    // to the calls.
    for (int i = 0; i < 5; ++i)
        step();
    // The second value is the finger that caused the call, here the 3 given to tap(). The click
    // comes last, after the pointer up.
    const std::vector<Call> expected = {{"launch down", 3}, {"launch up", 3}, {"launch", 3}};
    EXPECT_EQ(recorder().calls, expected);
}

// A press ties the finger to the control until it lifts, wherever it moves. The place of the
// release only decides whether there is a click: it must be over the held control.
TEST_F(UiEvents, HeldControlStaysHeldWhenTheFingerSlidesOff) {
    struct Case {
        const char* name;
        Vec2 releaseAt;
        int clicks;
    };
    const Case cases[] = {
        {"released off the button: pointer up, no click", kFreeScreen, 0},
        {"slid off and back on: pointer up and click", kLaunch + Vec2(20, 10), 1},
        {"released over another control: still the held one", kCamera, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        step([](eng::InputState& in) { down(in, 0, kLaunch); });
        eng::GameObject* button = world.find("HUD/Launch_Button");
        EXPECT_EQ(ui.held_by(0), button);
        EXPECT_EQ(widget<eng::Button>("HUD/Launch_Button").held_count(), 1);
        // Each path leads over free screen and over the camera button before its release point, so
        // all three cases leave the launch button first.
        for (Vec2 p : {Vec2(600, 100), kFreeScreen, kCamera, c.releaseAt}) {
            step([&](eng::InputState& in) { move(in, 0, p); });
            EXPECT_EQ(ui.held_by(0), button) << "still held at " << p.x << ", " << p.y;
        }
        step([](eng::InputState& in) { up(in, 0); });
        step();
        EXPECT_EQ(ui.held_by(0), nullptr);
        EXPECT_EQ(widget<eng::Button>("HUD/Launch_Button").held_count(), 0);
        EXPECT_EQ(recorder().count("launch down"), 1);
        EXPECT_EQ(recorder().count("launch up"), 1);
        EXPECT_EQ(recorder().count("launch"), c.clicks);
        EXPECT_EQ(recorder().count("camera down") + recorder().count("camera up"), 0)
            << "sliding over another control neither presses nor releases it";
    }
}

TEST_F(UiEvents, TwoFingersHoldTwoControls) {
    load();
    // The finger ids are neither consecutive nor starting at 0, so holds have to be looked up by
    // id and not by position.
    step([](eng::InputState& in) { down(in, 4, kLaunch); });
    step([](eng::InputState& in) {
        down(in, 7, kCamera);
        down(in, 9, kFreeScreen);
    });
    EXPECT_EQ(ui.held_by(4), world.find("HUD/Launch_Button"));
    EXPECT_EQ(ui.held_by(7), world.find("HUD/Camera_Button"));
    EXPECT_EQ(ui.held_by(9), nullptr) << "a finger on free screen holds nothing";

    step([](eng::InputState& in) { up(in, 7); });
    EXPECT_EQ(ui.held_by(4), world.find("HUD/Launch_Button"));
    EXPECT_EQ(ui.held_by(7), nullptr);
    step([](eng::InputState& in) { up(in, 4); });

    // The calls come in the order of the touches, each with its own finger. The camera button
    // reports down and up but no click.
    const std::vector<Call> expected = {
        {"launch down", 4}, {"camera down", 7}, {"camera up", 7}, {"launch up", 4}, {"launch", 4}};
    EXPECT_EQ(recorder().calls, expected);
}

TEST_F(UiEvents, ToggleGroupKeepsExactlyOneOn) {
    load();
    const char* paths[] = {"HUD/Rendering/Scale_100", "HUD/Rendering/Scale_75",
                           "HUD/Rendering/Scale_50"};
    // One digit per toggle in the order of paths, so "010" means that only Scale_75 is on.
    auto on = [&] {
        std::string s;
        for (const char* p : paths)
            s += widget<eng::Toggle>(p).is_on() ? "1" : "0";
        return s;
    };
    EXPECT_EQ(on(), "100");
    // The check mark of a toggle that is off is hidden by an alpha of 0 in its drawn colour.
    EXPECT_FLOAT_EQ(widget<eng::Image>("HUD/Rendering/Scale_75/Check").drawn_color().w, 0.0f)
        << "check mark hidden";

    tap(kScale75);
    EXPECT_EQ(on(), "010");
    EXPECT_FLOAT_EQ(widget<eng::Image>("HUD/Rendering/Scale_75/Check").drawn_color().w, 1.0f);
    EXPECT_FLOAT_EQ(widget<eng::Image>("HUD/Rendering/Scale_100/Check").drawn_color().w, 0.0f);
    // The toggle that goes off reports before the one that comes on, so a listener hears of none
    // being on for a moment.
    const std::vector<Call> switched = {{"Scale_100 off", 0}, {"Scale_75 on", 0}};
    EXPECT_EQ(recorder().calls, switched);

    recorder().calls.clear();
    tap(kScale75);  // the one that is on cannot be switched off
    EXPECT_EQ(on(), "010");
    EXPECT_TRUE(recorder().calls.empty());

    widget<eng::Toggle>("HUD/Rendering/Scale_75").set_is_on(false);  // nor by code
    EXPECT_EQ(on(), "010");
    EXPECT_TRUE(recorder().calls.empty());

    // Switching each on in turn from code, as an options page restoring a stored index does.
    for (int index : {2, 0, 1}) {
        // Every toggle is set, and the group sorts it out. From "010" with index 2, the first
        // false changes nothing, the second is refused because Scale_75 is the one on, and the
        // true then moves the group to "001".
        for (int i = 0; i < 3; ++i)
            widget<eng::Toggle>(paths[i]).set_is_on(i == index);
        std::string expected = "000";
        expected[index] = '1';
        EXPECT_EQ(on(), expected);
    }
    tap(kScale50);
    EXPECT_EQ(on(), "001");
}

TEST_F(UiEvents, ToggleGroupStartsWithOneOn) {
    // A scene that switches none on, and one that switches two on.
    for (const char* states : {"false, false", "true, true"}) {
        SCOPED_TRACE(states);
        // Splits the pair at its comma: "true, true" gives "true" and, skipping the comma and the
        // space, "true" again. Both are pasted into the JSON as bare booleans.
        const std::string a = std::string(states).substr(0, std::string(states).find(','));
        const std::string b = std::string(states).substr(std::string(states).find(',') + 2);
        load(
            R"({"format": 1, "objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
              {"name": "G", "components": [{"type": "ToggleGroup"}]},
              {"name": "A", "components": [{"type": "RectTransform"}, {"type": "Toggle", "group": "C/G", "isOn": )" +
            a + R"(}]},
              {"name": "B", "components": [{"type": "RectTransform"}, {"type": "Toggle", "group": "C/G", "isOn": )" +
            b + R"(}]}]}]})");
        // Both scenes end alike, with the first toggle on: it is switched on where none was and
        // kept where both were.
        EXPECT_TRUE(widget<eng::Toggle>("C/A").is_on());
        EXPECT_FALSE(widget<eng::Toggle>("C/B").is_on());
    }
}

TEST_F(UiEvents, SliderReportsItsValueThroughItsBinding) {
    load();
    eng::Slider& slider = widget<eng::Slider>("HUD/Boost_Slider");
    EXPECT_FLOAT_EQ(slider.value, 0.2f);
    // 640 gives 0.5 and 540 gives 0.25, so 100 pixels are a quarter: the track is 400 wide, from
    // 440 to 840. While the slider is held only x counts, and x = 100 is clamped to 0.
    step([](eng::InputState& in) { down(in, 2, {640, 110}); });  // the middle of the track
    EXPECT_FLOAT_EQ(slider.value, 0.5f);
    step([](eng::InputState& in) { move(in, 2, {540, 300}); });  // off the slider, a quarter along
    EXPECT_FLOAT_EQ(slider.value, 0.25f);
    step([](eng::InputState& in) { move(in, 2, {100, 110}); });  // past the left end
    EXPECT_FLOAT_EQ(slider.value, 0.0f);
    step([](eng::InputState& in) { up(in, 2); });
    // The binding reports whole percent, once for each change. Lifting the finger adds no call.
    const std::vector<Call> expected = {{"slider 50", 2}, {"slider 25", 2}, {"slider 0", 2}};
    EXPECT_EQ(recorder().calls, expected);

    // The fill and the handle follow the value, also when code sets it.
    recorder().calls.clear();
    slider.set_value(0.75f);
    // The anchors of the fill and the handle are read after a frame has run with the new value.
    step();
    EXPECT_FLOAT_EQ(widget<eng::RectTransform>("HUD/Boost_Slider/Fill").anchorMax.x, 0.75f);
    EXPECT_FLOAT_EQ(widget<eng::RectTransform>("HUD/Boost_Slider/Handle").anchorMin.x, 0.75f);
    slider.set_value(std::numeric_limits<float>::quiet_NaN());
    slider.set_value(3.0f);
    EXPECT_FLOAT_EQ(slider.value, 1.0f);
    // A finger of -1 marks a change made by code. The NaN leaves no entry, and 3.0 is clamped to 1
    // before it is reported, hence 100.
    const std::vector<Call> fromCode = {{"slider 75", -1}, {"slider 100", -1}};
    EXPECT_EQ(recorder().calls, fromCode) << "a NaN is refused; values are clamped";
}

TEST_F(UiEvents, SwitchedOffControlsDoNotClick) {
    struct Case {
        const char* name;
        std::function<void(UiEvents&)> change;
        // The names of the calls in order, without fingers. An empty list means that the tap
        // reached nothing at all.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"not interactable: pointer events still, no click",
         [](UiEvents& t) { t.widget<eng::Button>("HUD/Launch_Button").interactable = false; },
         {"launch down", "launch up"}},
        {"button component disabled: pointer events still, no click",
         [](UiEvents& t) { t.widget<eng::Button>("HUD/Launch_Button").set_enabled(false); },
         {"launch down", "launch up"}},
        {"canvas disabled: nothing",
         [](UiEvents& t) { t.widget<eng::Canvas>("HUD").set_enabled(false); },
         {}},
        {"object inactive: nothing",
         [](UiEvents& t) { t.world.find("HUD/Launch_Button")->set_active(false); },
         {}},
        {"image disabled: nothing to hit",
         [](UiEvents& t) { t.widget<eng::Image>("HUD/Launch_Button").set_enabled(false); },
         {}},
        {"a panel laid over it blocks it",
         [](UiEvents& t) {
             // A new child comes last in the HUD and so lies above the button. It has no control
             // of its own, yet its image takes the touch.
             eng::GameObject* panel = t.world.create_object("Panel", t.world.find("HUD"));
             panel->add_component<eng::RectTransform>()->sizeDelta = {2000, 2000};
             panel->add_component<eng::Image>();
         },
         {}},
        {"a transparent panel over it lets it through",
         [](UiEvents& t) {
             eng::GameObject* panel = t.world.create_object("Fade", t.world.find("HUD"));
             panel->add_component<eng::RectTransform>()->sizeDelta = {2000, 2000};
             // Same size and place as the panel above, so the alpha of 0 alone decides that the
             // touch goes through.
             panel->add_component<eng::Image>()->color = {0, 0, 0, 0};
         },
         {"launch down", "launch up", "launch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading anew for each case undoes the previous change and starts with no recorded calls.
        load();
        c.change(*this);
        tap(kLaunch);
        std::vector<std::string> got;
        for (const Call& call : recorder().calls)
            got.push_back(call.what);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(UiEvents, PinchFingersPressNothing) {
    load();
    step([](eng::InputState& in) {
        // These two ids are kept for pinches. Both fingers land on buttons that would answer any
        // other finger, and not even a pointer down is sent.
        down(in, eng::kPinchFingerIdA, kLaunch);
        down(in, eng::kPinchFingerIdB, kCamera);
    });
    step([](eng::InputState& in) {
        up(in, eng::kPinchFingerIdA);
        up(in, eng::kPinchFingerIdB);
    });
    EXPECT_TRUE(recorder().calls.empty());
}

TEST_F(UiEvents, ReleasingAControlHiddenWhileHeldSendsNoPointerUp) {
    load();
    step([](eng::InputState& in) { down(in, 1, kLaunch); });
    // Hidden between two frames while finger 1 still holds it. The hold is dropped without a
    // pointer up, so a handler cannot count on each down being followed by an up.
    world.find("HUD/Launch_Button")->set_active(false);
    step([](eng::InputState& in) { up(in, 1); });
    step();
    EXPECT_EQ(recorder().count("launch down"), 1);
    EXPECT_EQ(recorder().count("launch up"), 0);
    EXPECT_EQ(ui.held_by(1), nullptr);
}

// Draws an immediate-mode button each frame and counts its clicks.
class ShotButton : public eng::Component {
public:
    int clicks = 0;
    void update() override {
        // The button exists only in frames that make this call, and the call itself returns
        // whether it was clicked.
        if (eng::immediate_button(world(), "Shot", {10, 10, 40, 20}))
            ++clicks;
    }
};

TEST_F(UiEvents, ImmediateButtonIsHitTestedHeadless) {
    load();
    auto* shot = world.create_object("Shot")->add_component<ShotButton>();
    // Draws the button once before the first tap, so there is a rectangle to test the touch
    // against.
    step();
    // 10..50 across, 10..30 down from the top: 690..710 up from the bottom.
    tap({30, 700});
    EXPECT_EQ(shot->clicks, 1);
    tap({30, 650});  // below it
    // Pressed on the button but lifted elsewhere: as with canvas buttons, that is no click, so the
    // count stays at 1.
    step([](eng::InputState& in) { down(in, 0, {30, 700}); });
    step([](eng::InputState& in) { move(in, 0, {300, 300}); });
    step([](eng::InputState& in) { up(in, 0); });  // slid off before lifting
    EXPECT_EQ(shot->clicks, 1);

    // It lies above the canvases: over a button, the button gets nothing.
    eng::RectTransform& launch = widget<eng::RectTransform>("HUD/Launch_Button");
    // Puts the launch button under the same point, so one tap could reach either of them.
    launch.set_screen_position({30, 700});
    tap({30, 700});
    EXPECT_EQ(shot->clicks, 2);
    EXPECT_TRUE(recorder().calls.empty());

    // A button not drawn this frame cannot be clicked.
    shot->set_enabled(false);
    // Frames in which the button is not drawn, so that the next tap is not tested against where it
    // last was.
    step();
    step();
    tap({30, 700});
    EXPECT_EQ(shot->clicks, 2);
    // There were no calls up to the previous tap, so this single launch comes from the last one.
    EXPECT_EQ(recorder().count("launch"), 1)
        << "with the immediate button gone the canvas button is hit";
}

// A UI system lists the canvases of its world, whichever came first, and either can go
// first: canvases that outlive their UI system forget it.
TEST(UiCanvases, BelongToTheirWorldsUiSystemWhicheverCameFirst) {
    // This test makes its own worlds without the fixture, so it registers the component types
    // itself.
    uitest::register_types();
    eng::World world;
    world.input().screen_width = 1280;
    world.input().screen_height = 720;
    // Builds a canvas holding one button of 200 by 100 in the middle of the screen. Two of these
    // cover each other exactly, so control_at() at (640, 360) tells which canvas is on top.
    auto button = [&world](const std::string& name) {
        eng::GameObject* canvas = world.create_object(name);
        canvas->add_component<eng::Canvas>();
        eng::GameObject* b = world.create_object(name + "_Button", canvas);
        b->add_component<eng::RectTransform>()->sizeDelta = {200, 100};
        b->add_component<eng::Image>();
        b->add_component<eng::Button>();
        return b;
    };
    eng::GameObject* early = button("Early");  // before any UI system
    // The new system finds the canvas that was there before it and makes itself the world's
    // service.
    auto ui = std::make_unique<eng::UiSystem>(world);
    EXPECT_EQ(world.service<eng::UiSystem>(), ui.get());
    EXPECT_EQ(ui->canvases().size(), 1u);
    EXPECT_EQ(ui->control_at({640, 360}), early);

    eng::World other;  // another world's canvases stay out of this list
    eng::UiSystem otherUi(other);
    other.create_object("Elsewhere")->add_component<eng::Canvas>();
    EXPECT_EQ(otherUi.canvases().size(), 1u);

    eng::GameObject* late = button("Late");  // while the system is there: drawn above
    ASSERT_EQ(ui->canvases().size(), 2u);
    EXPECT_EQ(ui->control_at({640, 360}), late);
    // The parent is the canvas, and destroying it takes its button along. The frame that follows
    // carries the destruction out, after which the earlier button is on top again.
    world.destroy(late->parent());
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(ui->canvases().size(), 1u);
    EXPECT_EQ(ui->control_at({640, 360}), early);

    ui.reset();  // before its canvases
    EXPECT_EQ(world.service<eng::UiSystem>(), nullptr);
    // The tap locator goes with the UI system that offered it, while the one in the other world
    // stays.
    EXPECT_EQ(world.service<eng::TapLocator>(), nullptr);
    EXPECT_NE(other.service<eng::TapLocator>(), nullptr);
    // Destroys the remaining canvas after its UI system has gone, so its removal must not reach
    // back to that system.
    world.clear();
}

}  // namespace
