// The stage menu: stepping through the stages with wrap-around, the remembered selection, the
// camera's glide to the selected stage, the descriptions' line breaks and language, and the
// launch through the scene opener.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Menu_Controller_CS.h"
#include "Scripts/Menu_Stage_Data_CS.h"
#include "Scripts/Scene_Open_CS.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

using eng::Vec3;

// Three stages at x 0, 100 and 200 below a row placed at x 1000 (the glide goes to the local
// x), a camera pivot, the texts, an opener without a fader and the two stage buttons. Scene
// loads are recorded.
class StageMenu : public ::testing::Test {
public:
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    std::vector<std::string> loads;
    Menu_Controller_CS* menu = nullptr;
    eng::GameObject* pivot = nullptr;
    eng::Text* title = nullptr;
    eng::Text* en = nullptr;
    eng::Text* jp = nullptr;

    void SetUp() override {
        // Recording the name stands in for a real load, so a launch can be checked without scene
        // files and the menu's world stays in place.
        world.set_scene_loader(
            [this](eng::World&, const std::string& scene) { loads.push_back(scene); });
    }

    // Builds the menu; its set-up runs in the first frame.
    void open_menu() {
        eng::GameObject* row = world.create_object("Stages");
        row->set_position(Vec3(1000, 0, 0));
        const char* names[] = {"Alpha", "Beta", "Gamma"};
        std::vector<eng::GameObject*> stages;
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* o = world.create_object(names[i], row);
            // The row's offset puts Gamma at world x 1200 but local x 200, and the height of 5
            // differs from the pivot's 2. A camera target built from the wrong coordinates
            // therefore gives a wrong number in the tests.
            o->set_local_position(Vec3(100.0f * static_cast<float>(i), 5, 0));
            auto* data = o->add_component<Menu_Stage_Data_CS>();
            data->Title = names[i];
            data->Description_En = std::string(names[i]) + " first/returnsecond";
            data->Description_Jp = std::string(names[i]) + " 一行目/return二行目";
            data->Scene_Name = std::string(names[i]) + "_scene";
            stages.push_back(o);
        }
        pivot = world.create_object("Camera_Pivot");
        pivot->set_position(Vec3(0, 2, -3));
        eng::GameObject* canvas = world.create_object("UI");
        canvas->add_component<eng::Canvas>();
        title = world.create_object("Stage_Title_Text", canvas)->add_component<eng::Text>();
        en = world.create_object("Description_En", canvas)->add_component<eng::Text>();
        jp = world.create_object("Description_Jp", canvas)->add_component<eng::Text>();
        world.create_object("Stage_Prev_Button", canvas)->add_component<eng::Button>();
        world.create_object("Stage_Next_Button", canvas)->add_component<eng::Button>();
        eng::GameObject* launch = world.create_object("Stage_Launch_Button", canvas);
        launch->add_component<eng::Button>();
        launch->add_component<Scene_Open_CS>();

        // The menu comes after everything it refers to, and its fields are filled before the frame
        // at the end of this method runs its set-up. A test that needs a remembered stage or a
        // language must set it before calling open_menu().
        menu = world.create_object("Menu_Controller")->add_component<Menu_Controller_CS>();
        // The order of this list gives the stage indices: 0 is Alpha, 1 is Beta and 2 is Gamma.
        test::set_field(*menu, "stageScripts",
                        R"(["Stages/Alpha", "Stages/Beta", "Stages/Gamma"])");
        test::set_field(*menu, "sceneOpenScript", R"("UI/Stage_Launch_Button")");
        test::set_field(*menu, "cameraPivotTransform", R"("Camera_Pivot")");
        test::set_field(*menu, "titleText", R"("UI/Stage_Title_Text")");
        test::set_field(*menu, "descriptionEnText", R"("UI/Description_En")");
        test::set_field(*menu, "descriptionJpText", R"("UI/Description_Jp")");
        test::set_field(*menu, "switchSceneButtons",
                        R"(["UI/Stage_Prev_Button", "UI/Stage_Next_Button"])");
        headless.frames(1);
    }

    // Statics outlive the world, so clearing the world alone would carry the selected stage into
    // the next case. After this call, menu, pivot and the text pointers still refer to the cleared
    // world until open_menu() sets them again.
    void fresh() {
        world.clear();
        reset_game_statics();
        loads.clear();
        SetUp();
    }
};

TEST_F(StageMenu, StepsWrapAroundBothWaysAndShowTheStage) {
    struct Case {
        int from;
        int count;
        int to;
    };
    // The target is from + count wrapped into 0 to 2: 0 + 4 = 4 gives 1, and 2 - 5 = -3 gives 0.
    // In C++ -1 % 3 is -1, so a bare remainder would fail the first case. A count of 0 must still
    // show the current stage.
    const Case cases[] = {
        {0, -1, 2},  // back from the first: the last
        {2, 1, 0},   // on from the last: the first
        {1, 1, 2},  {1, -1, 0}, {0, 4, 1}, {2, -5, 0}, {1, 0, 1},
    };
    open_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.count);
        General_Settings_CS::Current_Selected_Scene_Index = c.from;
        // No frame is played after this call, so the index, the texts and the camera target must
        // all be up to date when it returns. Only the camera's own movement takes time.
        menu->Switch_Scene(c.count);
        EXPECT_EQ(General_Settings_CS::Current_Selected_Scene_Index, c.to);
        const std::string name = std::vector<std::string>{"Alpha", "Beta", "Gamma"}[c.to];
        EXPECT_EQ(title->text, name);
        EXPECT_EQ(en->text, name + " first\nsecond");
        EXPECT_EQ(jp->text, name + " 一行目\n二行目");
        EXPECT_EQ(menu->target_camera_pos(), Vec3(100.0f * static_cast<float>(c.to), 2, -3))
            << "the stage's local x; the pivot's own height and depth";
    }
}

TEST_F(StageMenu, OpeningShowsTheRememberedStageAtFullSpeed) {
    // A stage left at half speed, its third stage chosen earlier.
    world.time().set_time_scale(0.5f);
    // This is half of the normal 0.016666668, matching the halved time scale. Opening the menu has
    // to reset both values, not just the scale.
    world.time().set_fixed_step(0.008333334f);
    General_Settings_CS::Current_Selected_Scene_Index = 2;
    open_menu();
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_EQ(world.time().fixed_step(), 0.016666668f);
    EXPECT_EQ(title->text, "Gamma");
    EXPECT_EQ(General_Settings_CS::Current_Selected_Scene_Index, 2);
    // The pivot was built at x 0, so it gets 120 frames to arrive at Gamma's local x of 200.
    headless.frames(120);
    EXPECT_NEAR(pivot->position().x, 200.0f, 0.05f) << "the camera has reached it";
}

TEST_F(StageMenu, TheGlideIsSmoothOnScaledTimeAndEndsAtTheLastTarget) {
    open_menu();
    headless.frames(5);
    // Several quick presses: Beta, Gamma, then back to Beta.
    menu->Switch_Scene(1);
    // Three frames are too few to arrive, so each press changes the target while the camera is
    // still moving.
    headless.frames(3);
    menu->Switch_Scene(1);
    headless.frames(3);
    menu->Switch_Scene(-1);
    // A few units a frame, where a jump would be the whole 100 units, and the
    // speed changes a little from frame to frame.
    float previous = pivot->position().x;
    // One frame is measured ahead of the loop to give the first comparison a real earlier step.
    // Starting from 0 would count the speed the camera already has as a sudden change.
    headless.frames(1);
    float previousStep = pivot->position().x - previous;
    previous = pivot->position().x;
    for (int i = 0; i < 90; ++i) {
        headless.frames(1);
        const float x = pivot->position().x;
        const float step = x - previous;
        EXPECT_LE(std::abs(step), 10.0f) << "frame " << i;
        // This limits the change of speed. A glide that stopped dead from 8 units a frame would
        // pass the limit of 10 above but fail here, with a change of 8.
        EXPECT_LE(std::abs(step - previousStep), 2.0f) << "frame " << i;
        EXPECT_EQ(pivot->position().y, 2.0f);
        EXPECT_EQ(pivot->position().z, -3.0f);
        previous = x;
        previousStep = step;
    }
    EXPECT_NEAR(pivot->position().x, 100.0f, 0.05f);

    menu->Switch_Scene(1);
    // Time stops before any frame follows the press, so the target is already Gamma's 200 while
    // the camera must stay at Beta's 100 for all 30 frames.
    world.time().set_time_scale(0.0f);
    headless.frames(30);
    EXPECT_NEAR(pivot->position().x, 100.0f, 0.05f) << "stopped time does not glide";
}

TEST_F(StageMenu, JapaneseOnlyOnAJapaneseSystemThatAllowsIt) {
    struct Case {
        bool useJapanese;
        const char* language;
        bool japaneseShown;
    };
    // Japanese needs both the setting and a Japanese system; in the other cases the English text
    // is the one enabled, so exactly one of the two shows.
    const Case cases[] = {
        {true, "Japanese", true},
        {false, "Japanese", false},
        {true, "English", false},
        {true, "French", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useJapanese << " " << c.language);
        // This resets the game statics, so the setting and the language are applied after it, and
        // before open_menu(), whose first frame sets up the menu.
        fresh();
        General_Settings_CS::Use_Japanese = c.useJapanese;
        world.input().system_language = c.language;
        open_menu();
        EXPECT_EQ(jp->enabled(), c.japaneseShown);
        EXPECT_EQ(en->enabled(), !c.japaneseShown);
    }
    // The setting is static and outlives this test, whose last case is not guaranteed to leave it
    // as later tests expect.
    General_Settings_CS::Use_Japanese = true;
}

TEST(StageMenuText, OnlyTheSlashedMarkerBreaksALine) {
    // A break needs the exact characters "/return": the bare word, or the marker with a space
    // inside, stays as text. Spaces around a marker are kept, and two markers in a row give two
    // breaks.
    const std::pair<std::string, std::string> cases[] = {
        {"Two/returnlines", "Two\nlines"},
        {"return to base", "return to base"},
        {"a /return b/returnc", "a \n b\nc"},
        {"/return/return", "\n\n"},
        {"/retur n", "/retur n"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Menu_Controller_CS::Line_Breaks(text), shown) << text;
}

TEST_F(StageMenu, LaunchHidesTheStageButtonsAndOpensTheSelectedStage) {
    General_Settings_CS::Current_Selected_Scene_Index = 1;
    open_menu();
    menu->Launch_Button_Pushed();
    EXPECT_FALSE(world.find("UI/Stage_Prev_Button")->active_self());
    EXPECT_FALSE(world.find("UI/Stage_Next_Button")->active_self());
    // The launch button carries the scene opener, so hiding it along with the other two would also
    // deactivate the component that has to load the stage.
    EXPECT_TRUE(world.find("UI/Stage_Launch_Button")->active_self());
    headless.frames(1);
    // Comparing the whole list also proves that the scene was requested only once.
    EXPECT_EQ(loads, std::vector<std::string>{"Beta_scene"}) << "no fader: at once";
    EXPECT_EQ(General_Settings_CS::Current_Selected_Scene_Index, 1) << "kept for the way back";
}

}  // namespace
