/*
 * Gives engine UI tests a world they can drive by hand and a log they can check. Setup registers
 * component types, makes a folder on disk and hands the world its UI system and content library; a
 * test then loads scene JSON, which passes through a real file and the scene loader. Each step
 * feeds finger changes into the input state and runs one world frame. Bindings in the scene call
 * the recorder's operations, and the test reads the resulting list. A scene has to be loaded
 * before widgets or the recorder are looked up.
 */
#pragma once
// A headless world with a UI system, a canvas scene read from a content folder of the test's
// own, a recorder of bound calls, and helpers that put fingers on the screen frame by frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/io/content.h"
#include "engine/ui/ui_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace uitest {

// Notes every bound call with the finger id of the event that made it.
class UiRecorder : public eng::Component {
public:
    struct Call {
        std::string what;
        int pointer = -1;
        // Memberwise, so two calls are equal only when both text and finger match; it also lets a
        // test compare the whole list with an expected one.
        bool operator==(const Call&) const = default;
    };
    // In the order the calls arrived. Nothing here empties it, so a test that counts per round
    // clears it itself.
    std::vector<Call> calls;

    void Note(std::string what) { calls.push_back({std::move(what), eng::current_pointer_id()}); }
    // The scene binds all three scale toggles to this one operation, so the object's name tells
    // them apart: switching on the middle one gives "Scale_75 on".
    void Toggled(eng::Toggle* t) {
        calls.push_back(
            {t->game_object().name() + (t->is_on() ? " on" : " off"), eng::current_pointer_id()});
    }
    void Slid(eng::Slider* s) {
        // Rounded to whole percent so that float noise can't break a string comparison: 0.2 gives
        // "slider 20" and 0.756 gives "slider 76".
        calls.push_back(
            {"slider " + std::to_string(static_cast<int>(std::lround(s->value * 100.0f))),
             eng::current_pointer_id()});
    }
    // Matches the whole text whatever the finger, so "launch" does not count "launch down" or
    // "launch up".
    int count(const std::string& what) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.what == what;
        return n;
    }

    template <class D>
    static void describe(D& d) {
        // These strings are what the scene JSON names in "op". Rename one here and the bindings
        // must change too, since an unknown operation makes the scene fail to load.
        d.op("Note", &UiRecorder::Note);
        d.op("Toggled", &UiRecorder::Toggled);
        d.op("Slid", &UiRecorder::Slid);
    }
};

// Runs before each test, while the registry is global and outlives them, so the lookups below keep
// a type from being added twice in one process.
inline void register_types() {
    eng::ComponentRegistry& r = eng::ComponentRegistry::global();
    test::prepare_registry();
    // Canvas stands for the whole set of UI components, which are registered together.
    if (!r.find("Canvas"))
        eng::register_ui_components(r);
    if (!r.find("UiRecorder"))
        r.add<UiRecorder>("UiRecorder");
}

// A 1280 x 720 reference canvas "HUD":
//   Launch_Button  200 x 100 centred at (240, 360): click, pointer down and up bindings
//   Camera_Button  200 x 100 centred at (1040, 360): pointer down and up only
//   Rendering      a toggle group of Scale_100 (on), Scale_75, Scale_50, 80 x 60 at
//                  (640, 610), (640, 510), (640, 410)
//   Boost_Slider   400 x 40 from x 440 to 840 around y 110
//   Title          a text in English; Title_Jp in Japanese
// and a Recorder object.
inline const char* kHudScene = R"({"format": 1, "objects": [
  {"name": "Recorder", "components": [{"type": "UiRecorder"}]},
  {"name": "HUD", "components": [{"type": "Canvas", "sortOrder": 1}], "children": [
    {"name": "Launch_Button", "components": [
      {"type": "RectTransform", "anchoredPosition": [-400, 0], "sizeDelta": [200, 100]},
      {"type": "Image", "color": [0.2, 0.4, 0.9, 1]},
      {"type": "Button", "onClick": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "launch"}]},
      {"type": "PointerEvents",
       "onPointerDown": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "launch down"}],
       "onPointerUp": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "launch up"}]}
    ], "children": [
      {"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Launch", "fontSize": 28, "alignment": "MiddleCenter"}]}
    ]},
    {"name": "Camera_Button", "components": [
      {"type": "RectTransform", "anchoredPosition": [400, 0], "sizeDelta": [200, 100]},
      {"type": "Image", "color": [0.9, 0.5, 0.2, 1]},
      {"type": "PointerEvents",
       "onPointerDown": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "camera down"}],
       "onPointerUp": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "camera up"}]}
    ]},
    {"name": "Rendering", "components": [{"type": "ToggleGroup"}], "children": [
      {"name": "Scale_100", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 250], "sizeDelta": [80, 60]},
        {"type": "Image", "color": [0.3, 0.3, 0.3, 1]},
        {"type": "Toggle", "isOn": true, "group": "HUD/Rendering", "graphic": "HUD/Rendering/Scale_100/Check",
         "onValueChanged": [{"target": "Recorder", "component": "UiRecorder", "op": "Toggled", "widget": true}]}
      ], "children": [
        {"name": "Check", "components": [
          {"type": "RectTransform", "sizeDelta": [30, 30]}, {"type": "Image", "color": [0.2, 1, 0.3, 1]}]}
      ]},
      {"name": "Scale_75", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [80, 60]},
        {"type": "Image", "color": [0.3, 0.3, 0.3, 1]},
        {"type": "Toggle", "isOn": false, "group": "HUD/Rendering", "graphic": "HUD/Rendering/Scale_75/Check",
         "onValueChanged": [{"target": "Recorder", "component": "UiRecorder", "op": "Toggled", "widget": true}]}
      ], "children": [
        {"name": "Check", "components": [
          {"type": "RectTransform", "sizeDelta": [30, 30]}, {"type": "Image", "color": [0.2, 1, 0.3, 1]}]}
      ]},
      {"name": "Scale_50", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 50], "sizeDelta": [80, 60]},
        {"type": "Image", "color": [0.3, 0.3, 0.3, 1]},
        {"type": "Toggle", "isOn": false, "group": "HUD/Rendering", "graphic": "HUD/Rendering/Scale_50/Check",
         "onValueChanged": [{"target": "Recorder", "component": "UiRecorder", "op": "Toggled", "widget": true}]}
      ], "children": [
        {"name": "Check", "components": [
          {"type": "RectTransform", "sizeDelta": [30, 30]}, {"type": "Image", "color": [0.2, 1, 0.3, 1]}]}
      ]}
    ]},
    {"name": "Boost_Slider", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, -250], "sizeDelta": [400, 40]},
      {"type": "Image", "color": [0.25, 0.25, 0.3, 1]},
      {"type": "Slider", "value": 0.2, "fillRect": "HUD/Boost_Slider/Fill", "handleRect": "HUD/Boost_Slider/Handle",
       "onValueChanged": [{"target": "Recorder", "component": "UiRecorder", "op": "Slid", "widget": true}]}
    ], "children": [
      {"name": "Fill", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0.2, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": [0.3, 0.7, 1, 1], "raycastTarget": false}]},
      {"name": "Handle", "components": [
        {"type": "RectTransform", "anchorMin": [0.2, 0], "anchorMax": [0.2, 1], "sizeDelta": [24, 16]},
        {"type": "Image", "color": [1, 1, 1, 1]}]}
    ]},
    {"name": "Title", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [20, -20], "sizeDelta": [500, 60]},
      {"type": "Text", "text": "Orbit Sandbox", "fontSize": 40, "color": [1, 1, 1, 1]}]},
    {"name": "Title_Jp", "components": [
      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
       "anchoredPosition": [-20, -20], "sizeDelta": [420, 60]},
      {"type": "Text", "text": "軌道の砂場へようこそ", "font": "japanese", "fontSize": 34, "alignment": "UpperRight"}]}
  ]}
]})";

// A world with a UI system and a content folder of the test's own.
class UiWorld : public ::testing::Test {
public:
    // Suite and test name make the folder distinct, as in
    // "orbit_ui_UiLayout_ScreenPositionAndScreenCentre", so different tests running in parallel
    // processes don't overwrite each other's scenes. The test info is already set when gtest
    // constructs the fixture, so an initializer can read it.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("orbit_ui_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    eng::World world;
    // Declared after the world it refers to, so it is built later and destroyed earlier.
    eng::UiSystem ui{world};
    std::unique_ptr<eng::ContentLibrary> content;
    long frame = 0;

    void SetUp() override {
        register_types();
        // Clears what an interrupted run may have left behind; a folder that doesn't exist is not
        // an error.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::create_directories(root / "sprites");
        content = std::make_unique<eng::ContentLibrary>(root.string());
        // The world gets plain pointers to members of this fixture, which is why teardown detaches
        // the system before they are destroyed.
        world.add_system(&ui);
        world.provide<eng::UiSystem>(&ui);
        world.provide<eng::ContentLibrary>(content.get());
        // Equal to the reference resolution, so one canvas unit is one pixel: Launch_Button at x
        // -400 from the centre lands on 640 - 400 = 240. Tests of scaling change these two
        // afterwards.
        world.input().screen_width = 1280;
        world.input().screen_height = 720;
    }
    void TearDown() override {
        // Objects go first, while the UI system and the content library still exist for any
        // cleanup that reaches them.
        world.clear();
        world.remove_system(&ui);
        std::filesystem::remove_all(root);
    }

    void write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a loader opens it. An existing file is replaced. Folders are not created: only "scenes"
        // and "sprites" are there from setup.
        std::ofstream(root / relative) << text;
    }

    // Loads a scene from JSON text; fails the test with the loader's message otherwise.
    void load(const std::string& json = kHudScene) {
        write("scenes/s.json", json);
        std::string error;
        // A failed assertion leaves only this helper, skipping the step below; the calling test
        // carries on.
        ASSERT_TRUE(eng::load_scene(world, *content, "s", error)) << error;
        step();  // first frames: starts run
    }
    // For scenes that must be refused: returns the loader's message for the caller to search. No
    // frame is run, and an unexpected success is reported without stopping the test.
    std::string load_error(const std::string& json) {
        write("scenes/e.json", json);
        std::string error;
        EXPECT_FALSE(eng::load_scene(world, *content, "e", error));
        return error;
    }

    // Looks the object up on every call, so the loaded scene needs an object "Recorder" with this
    // component.
    UiRecorder& recorder() { return *world.find("Recorder")->get_component<UiRecorder>(); }
    template <class T>
    T& widget(const std::string& path) {
        eng::GameObject* o = world.find(path);
        // An expectation rather than an assertion, because gtest's fatal assertions need a
        // function returning void. The path must name an object that carries a T.
        EXPECT_NE(o, nullptr) << path;
        return *o->get_component<T>();
    }

    // One frame: the input's frame starts (finished touches go), `touch` changes it, then the world
    // runs.
    template <class F>
    void step(F&& touch) {
        // Has to come before the touch changes: a finger lifted in this step then stays visible to
        // the frame below and goes when the next step begins.
        world.input().begin_frame();
        touch(world.input());
        // A fixed time step keeps results independent of the machine's speed; 60 steps make about
        // one second.
        world.frame(1.0f / 60.0f);
        ++frame;
    }
    void step() {
        step([](eng::InputState&) {});
    }
    static void down(eng::InputState& in, int finger, eng::Vec2 p) { in.touch_down(finger, p); }
    static void move(eng::InputState& in, int finger, eng::Vec2 p) { in.touch_move(finger, p); }
    static void up(eng::InputState& in, int finger) { in.touch_up(finger); }
    // Down in one frame, up in the next.
    void tap(eng::Vec2 p, int finger = 0) {
        // Takes two frames, so the UI sees the finger held in one and lifted in the next. The
        // finger id ends up in the recorded calls.
        step([&](eng::InputState& in) { down(in, finger, p); });
        step([&](eng::InputState& in) { up(in, finger); });
    }
};

}  // namespace uitest
