// The HUD's small widgets: the marker over the selected craft, the frame-rate read-out, the
// simulation-speed switch, the confirmation window that pauses, and the tablet adjustment.

#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Confirm_Window_CS.h"
#include "Scripts/FPS_Counter_CS.h"
#include "Scripts/Time_Scale_Controller_CS.h"
#include "Scripts/UI_Adjuster_CS.h"
#include "Scripts/UI_Debris_Marker_CS.h"
#include "Scripts/UI_Selected_Craft_Pointer_CS.h"
#include "engine/render/components.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

class Hud : public stage::StageTest {
public:
    eng::GameObject* hud = nullptr;

    void SetUp() override {
        StageTest::SetUp();
        hud = world.create_object("HUD");
        hud->add_component<eng::Canvas>();
    }
    // A widget of type T on a new object below the HUD, with a RectTransform.
    template <class T>
    T* widget(const std::string& name) {
        eng::GameObject* o = world.create_object(name, hud);
        o->add_component<eng::RectTransform>();
        return o->add_component<T>();
    }
};

// A camera at the origin looking along +Z, and the marker.
class Marker : public Hud {
public:
    eng::Image* image = nullptr;
    eng::RectTransform* rect = nullptr;

    void SetUp() override {
        Hud::SetUp();
        world.create_object("Camera")->add_component<eng::Camera>();
        image = widget<eng::Image>("Marker");
        rect = image->game_object().get_component<eng::RectTransform>();
        auto* marker = hud->add_component<UI_Debris_Marker_CS>();
        marker->markerImage = image;
        marker->makerTransform = rect;
        step();
    }
    // Where the marker sits on screen, in pixels.
    eng::Vec2 marker_at() {
        eng::UiRect r;
        EXPECT_TRUE(rect->screen_rect(r));
        return r.center();
    }
};

TEST_F(Marker, SitsOverTheSelectedCraftAndHidesBehindTheCamera) {
    EXPECT_FALSE(image->enabled()) << "no craft, no marker";
    eng::GameObject* top = craft(Vec3(0, 0, 100), Vec3(0));
    ASSERT_NE(top, nullptr);
    step();
    ASSERT_TRUE(image->enabled());
    const Vec3 body = top->get_component<Debris_ID_CS>()->Body_Transform->position();
    const Vec3 expected = eng::Camera::main(world)->world_to_screen_point(body);
    EXPECT_NEAR(marker_at().x, expected.x, 0.01f);
    EXPECT_NEAR(marker_at().y, expected.y, 0.01f);
    EXPECT_NEAR(marker_at().x, 640.0f, 20.0f) << "straight ahead: mid-screen";

    // Shown in planet view only: in body view the camera sits on the craft itself.
    auto* pivot = world.create_object("Camera_Pivot")->add_component<Camera_Pivot_CS>();
    step();
    for (int view : {0, 1}) {
        pivot->Current_Type = view;
        step();
        EXPECT_EQ(image->enabled(), view == 1) << "view " << view;
    }

    // Behind the camera the projection mirrors to a point on screen; the marker hides.
    top->set_position(Vec3(0, 0, -100));
    step();
    EXPECT_FALSE(image->enabled());

    world.destroy(top);
    step();
    EXPECT_FALSE(image->enabled()) << "the craft is gone";
}

// The selected craft's name beside its marker on screen, and an arrow at the screen's edge
// pointing at it when it is off screen or behind the camera (1280 x 720, HUD scale 1).
TEST_F(Marker, TheSelectedCraftIsNamedOnScreenAndPointedAtOffScreen) {
    // A button on the right edge, where the arrow for a craft off to the right would sit.
    auto* button = widget<eng::Button>("Edge_Button");
    auto* buttonRect = button->game_object().get_component<eng::RectTransform>();
    buttonRect->anchorMin = buttonRect->anchorMax = eng::Vec2(1.0f, 0.5f);
    buttonRect->pivot = eng::Vec2(1.0f, 0.5f);
    buttonRect->sizeDelta = eng::Vec2(80.0f, 200.0f);
    auto* pointer = hud->add_component<UI_Selected_Craft_Pointer_CS>();
    pointer->nameText = widget<eng::Text>("Name");
    pointer->nameTransform = pointer->nameText->game_object().get_component<eng::RectTransform>();
    pointer->arrowImage = widget<eng::Image>("Arrow");
    pointer->arrowTransform =
        pointer->arrowImage->game_object().get_component<eng::RectTransform>();
    pointer->arrowImage->shape = eng::ImageShape::Arrow;
    pointer->arrowTransform->sizeDelta = eng::Vec2(30.0f, 30.0f);
    eng::GameObject* top = craft(Vec3(0, 0, 100), Vec3(0));
    ASSERT_NE(top, nullptr);
    step();
    const std::string name = top->get_component<Debris_ID_CS>()->Name;

    struct Case {
        const char* name;
        Vec3 at;
        bool named;         // the name beside the marker
        eng::Vec2 arrowAt;  // else the arrow's centre, pixels
        float angle;        // and where it points, degrees
    };
    const float m = pointer->edgeMargin;
    const Case cases[] = {
        {"ahead, mid-screen", Vec3(0, 0, 100), true, {}, 0},
        {"ahead, far to the right: in from the edge, clear of its button",
         Vec3(300, 0, 100),
         false,
         {1200 - 15, 360},
         0},
        {"ahead, far above", Vec3(0, 300, 100), false, {640, 720 - m}, 90},
        {"straight behind: down, toward the planet", Vec3(0, 0, -100), false, {640, m}, -90},
        {"behind and to the left", Vec3(-300, 0, -100), false, {m, 360}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        top->set_position(c.at);
        step();
        EXPECT_EQ(pointer->nameText->enabled(), c.named);
        EXPECT_EQ(pointer->arrowImage->enabled(), !c.named);
        eng::UiRect r;
        if (c.named) {
            EXPECT_EQ(pointer->nameText->text, name);
            ASSERT_TRUE(pointer->nameTransform->screen_rect(r));
            EXPECT_TRUE(r.max.x < marker_at().x || r.min.x > marker_at().x) << "beside, not on it";
            EXPECT_NEAR(r.center().y, marker_at().y, 1.0f);
            continue;
        }
        ASSERT_TRUE(pointer->arrowTransform->screen_rect(r));
        EXPECT_NEAR(r.center().x, c.arrowAt.x, 8.0f);
        EXPECT_NEAR(r.center().y, c.arrowAt.y, 2.0f);
        const float turn = std::remainder(pointer->arrowImage->angle - c.angle, 360.0f);
        EXPECT_NEAR(turn, 0.0f, 1.0f) << pointer->arrowImage->angle;
    }

    world.destroy(top);
    step();
    EXPECT_FALSE(pointer->nameText->enabled() || pointer->arrowImage->enabled()) << "gone";
}

TEST_F(Hud, TheFrameCounterShowsNothingForHalfASecondAndCountsWhilePaused) {
    eng::Text* text = widget<eng::Text>("FPS_Text");
    text->game_object().add_component<FPS_Counter_CS>();
    world.app().targetFrameRate = 60;
    // The counter counts from start-up; the fixture's first frame took 0.02 s.
    headless.frames(28, 1.0f / 60.0f);
    EXPECT_EQ(text->text, "") << "0.487 s is less than half a second";
    headless.frames(1, 1.0f / 60.0f);
    EXPECT_EQ(text->text, "57 FPS") << "29 frames since start-up 0.503 s ago";

    Game_Controller_CS::Instance->Pause(true);
    // The rate shown for a steady frame time, and its colour against the target of 60.
    struct Case {
        float frameTime;
        int shown;
        eng::Vec4 color;
    };
    const Case cases[] = {
        {1.0f / 60.0f, 60, FPS_Counter_CS::kFastColor},
        {1.0f / 45.0f, 45, FPS_Counter_CS::kFairColor},  // 0.75 of the target
        {1.0f / 30.0f, 30, FPS_Counter_CS::kSlowColor},
        // Stalls: real time, not the frame time the clocks clamp to a third of a second.
        {0.5f, 2, FPS_Counter_CS::kSlowColor},
        {1.0f, 1, FPS_Counter_CS::kSlowColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Long enough for a refresh that counts only frames of this case.
        headless.frames(std::max(2, static_cast<int>(1.1f / c.frameTime)), c.frameTime);
        ASSERT_TRUE(text->text.ends_with(" FPS")) << text->text;
        EXPECT_NEAR(std::stoi(text->text), c.shown, c.shown > 2 ? 1 : 0) << text->text;
        EXPECT_EQ(text->color, c.color) << text->text;
    }
    EXPECT_EQ(world.time().time_scale(), 0.0f) << "it all ran paused";
}

TEST_F(Hud, TheSpeedSwitchSetsScaleStepAndText) {
    eng::Text* text = widget<eng::Text>("Time_Scale_Text");
    auto* speed = hud->add_component<Time_Scale_Controller_CS>();
    speed->timeText = text;
    step();
    EXPECT_EQ(text->text, "Time x 1.0");
    EXPECT_EQ(world.time().fixed_step(), 0.016666668f) << "the step of full speed, set at start";

    struct Case {
        int count;
        const char* shown;
        float scale, step;
    };
    const Case cases[] = {
        {1, "Time x 0.75", 0.75f, 0.0125f},     {1, "Time x 0.5", 0.5f, 0.008333334f},
        {1, "Time x 1.0", 1.0f, 0.016666668f},  // three presses come round
        {-1, "Time x 0.5", 0.5f, 0.008333334f}, {-4, "Time x 0.75", 0.75f, 0.0125f},
        {0, "Time x 0.75", 0.75f, 0.0125f},
    };
    for (const Case& c : cases) {
        speed->Switch_Time_Scale(c.count);
        EXPECT_EQ(text->text, c.shown);
        EXPECT_EQ(world.time().time_scale(), c.scale) << c.shown;
        EXPECT_FLOAT_EQ(world.time().fixed_step(), c.step) << c.shown;
    }
    // Slowed, the game keeps 60 physics steps a real second.
    speed->Switch_Time_Scale(1);
    ASSERT_EQ(text->text, "Time x 0.5");
    EXPECT_FLOAT_EQ(world.time().fixed_unscaled_step(), 1.0f / 60.0f);
}

// A window canvas with its confirm and close operations, the speed switch at x 0.5 and the
// HUD canvas that the window hides.
TEST_F(Hud, TheConfirmationWindowPausesAndResumesAtFullSpeed) {
    eng::Text* text = widget<eng::Text>("Time_Scale_Text");
    auto* speed = hud->add_component<Time_Scale_Controller_CS>();
    speed->timeText = text;
    eng::GameObject* w = world.create_object("Confirm_Window");
    w->add_component<eng::Canvas>();
    w->add_component<eng::AudioSource>()->playOnAwake = false;
    auto* window = w->add_component<Confirm_Window_CS>();
    window->disabledCanvases.push_back(hud->get_component<eng::Canvas>());
    test::set_field(*window, "openSound", "\"click\"");
    step();
    EXPECT_FALSE(window->is_open()) << "the window starts closed";
    speed->Switch_Time_Scale(2);

    EXPECT_FALSE(test::plays(headless.engine(), *w, "click"));
    window->Switch_Canvas(true);
    EXPECT_TRUE(window->is_open());
    EXPECT_TRUE(test::plays(headless.engine(), *w, "click")) << "opening sounds";
    EXPECT_TRUE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(world.time().time_scale(), 0.0f);
    EXPECT_FALSE(hud->get_component<eng::Canvas>()->enabled()) << "the HUD hides behind it";
    const float before = world.time().time();
    step(5);
    EXPECT_EQ(world.time().time(), before) << "no game time passes while it is open";

    speed->Switch_Time_Scale(0);  // a press while paused keeps time stopped
    EXPECT_EQ(world.time().time_scale(), 0.0f);

    window->Switch_Canvas(false);
    EXPECT_FALSE(window->is_open());
    EXPECT_FALSE(Game_Controller_CS::Is_Paused);
    EXPECT_TRUE(hud->get_component<eng::Canvas>()->enabled());
    EXPECT_EQ(world.time().time_scale(), 1.0f) << "resuming runs at full speed";
    EXPECT_EQ(text->text, "Time x 0.5") << "the switch keeps its label";
    EXPECT_EQ(speed->time_index(), 2);
    EXPECT_FLOAT_EQ(world.time().fixed_step(), 0.008333334f) << "and its step";
}

TEST_F(Hud, TheAdjusterScalesAnIPadHudOnceAndRemovesItselfOnEveryDevice) {
    struct Case {
        const char* model;
        bool adjusted;
    };
    const Case cases[] = {{"iPad13,4", true},  {"iPad", true},  {"iPhone14,2", false},
                          {"Linux PC", false}, {"ipad", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        world.input().device_model = c.model;
        eng::GameObject* panel = world.create_object(std::string("Panel ") + c.model, hud);
        auto* rect = panel->add_component<eng::RectTransform>();
        rect->anchoredPosition = {-32.0f, 40.0f};
        panel->add_component<UI_Adjuster_CS>()->adjustHeight = 100.0f;
        step(3);
        EXPECT_EQ(panel->get_component<UI_Adjuster_CS>(), nullptr) << "gone after its start";
        EXPECT_EQ(panel->local_scale(), Vec3(c.adjusted ? 0.8f : 1.0f));
        EXPECT_EQ(rect->anchoredPosition, eng::Vec2(-32.0f, c.adjusted ? 140.0f : 40.0f))
            << "lifted once";
    }
}

}  // namespace
