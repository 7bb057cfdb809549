// The shipped menu played headless: a stage chosen with the arrow buttons opens behind a fade
// about a second after the launch press, and the stage's menu button leads back to the menu,
// which shows the stage last chosen at full speed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/UI_Fade_Control_CS.h"
#include "engine/audio/audio.h"
#include "engine/input/script.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

// Plays the script frame by frame until the world's scene is `scene` (at most `limit` frames);
// the number of frames played, or -1.
int play_until_scene(test::HeadlessEngine& headless, eng::InputScript& script,
                     const std::string& scene, int limit) {
    for (int i = 1; i <= limit; ++i) {
        headless.play(script, 1);
        if (headless.world().scene_name() == scene)
            return i;
    }
    return -1;
}

std::string text(eng::World& world, const std::string& path) {
    const eng::GameObject* o = world.find(path);
    const eng::Text* t = o ? o->get_component<eng::Text>() : nullptr;
    return t ? t->text : "(missing)";
}

float fade_alpha(eng::World& world) {
    return world.find("Fader/Fade_Image")->get_component<eng::Image>()->color.w;
}

TEST(Menu, TheNextArrowThenLaunchOpensTheStageAboutOneSecondLater) {
    test::HeadlessEngine headless;
    // Back from the last stage: the arrow wraps round to the first.
    General_Settings_CS::Current_Selected_Scene_Index = 3;
    headless.load("menu");
    eng::World& world = headless.world();
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.parse("70 tap Stage_Next_Button\n90 tap Stage_Launch_Button\n", "script", error))
        << error;
    headless.play(script, 10);
    EXPECT_EQ(text(world, "Menu_UI/Stage_Title_Text"), "Rock Belt");
    headless.play(script, 82);  // through frame 91, when the launch tap lifts
    EXPECT_EQ(General_Settings_CS::Current_Selected_Scene_Index, 0);
    EXPECT_EQ(text(world, "Menu_UI/Stage_Title_Text"), "Blue Marble");
    EXPECT_FALSE(world.find("Menu_UI/Stage_Prev_Button")->active_self());
    EXPECT_FALSE(world.find("Menu_UI/Stage_Next_Button")->active_self());
    EXPECT_EQ(world.time().time_scale(), 0.0f) << "time stops at the press";

    headless.play(script, 30);
    EXPECT_NEAR(fade_alpha(world), 0.5f, 0.05f) << "half way through the fade-out";
    const eng::GameObject* launch = world.find("Menu_UI/Stage_Launch_Button/Label");
    EXPECT_TRUE(launch->get_component<eng::Text>()->enabled()) << "the pressed button stays";

    const int frames = play_until_scene(headless, script, "blue_marble", 60);
    ASSERT_GT(frames, 0) << "the stage never loaded";
    EXPECT_NEAR(30 + frames, 60, 2) << "about one second after the press";
    EXPECT_EQ(fade_alpha(world), 1.0f) << "the stage opens covered";
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    headless.frames(70);
    EXPECT_EQ(fade_alpha(world), 0.0f) << "and fades in";
}

// From each stage the menu button's window leads back to the menu, behind a fade, even though
// the window paused the game; the menu shows the stage chosen before, at full speed.
TEST(Menu, TheWayBackShowsTheStageLastChosenAtFullSpeed) {
    struct Case {
        const char* stage;
        int chosen;
        const char* title;
    };
    const Case cases[] = {
        {"blue_marble", 0, "Blue Marble"},
        {"sandbox", 2, "Moon Harbor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        test::HeadlessEngine headless;
        General_Settings_CS::Current_Selected_Scene_Index = c.chosen;
        headless.load(c.stage);
        eng::World& world = headless.world();
        eng::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(
            "70 tap Time_Scale_Button\n90 tap Menu_Button\n110 tap Confirm_Yes_Button\n", "script",
            error))
            << error;
        headless.play(script, 112);
        EXPECT_TRUE(Game_Controller_CS::Is_Paused);
        EXPECT_FLOAT_EQ(world.time().fixed_step(), 0.0125f) << "the stage ran at x 0.75";
        const int frames = play_until_scene(headless, script, "menu", 80);
        ASSERT_GT(frames, 0) << "the menu never loaded";
        EXPECT_NEAR(frames, 60, 2);
        headless.frames(2);
        EXPECT_EQ(text(world, "Menu_UI/Stage_Title_Text"), c.title);
        EXPECT_EQ(General_Settings_CS::Current_Selected_Scene_Index, c.chosen);
        EXPECT_EQ(world.time().time_scale(), 1.0f);
        EXPECT_EQ(world.time().fixed_step(), 0.016666668f);
        EXPECT_FALSE(Game_Controller_CS::Is_Paused) << "the menu is not paused";
    }
}

// Every scene of the build list but the loader (which opens the menu at once) opens covered
// and silent under a fader drawn above every other canvas that lets touches through, and is
// uncovered at full volume a second later.
TEST(Menu, EveryStageAndTheMenuOpenBehindAFader) {
    test::HeadlessEngine headless;
    for (const std::string& scene : headless.engine().content().build_list()) {
        if (scene == "loader")
            continue;
        SCOPED_TRACE(scene);
        headless.load(scene);
        eng::World& world = headless.world();
        const std::vector<UI_Fade_Control_CS*> faders = world.find_components<UI_Fade_Control_CS>();
        ASSERT_EQ(faders.size(), 1u);
        const auto* image = faders[0]->game_object().get_component<eng::Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->raycastTarget) << "the fader never takes a touch";
        const eng::Canvas* canvas = faders[0]->game_object().get_component_in_parent<eng::Canvas>();
        ASSERT_NE(canvas, nullptr);
        for (const eng::Canvas* other : world.find_components<eng::Canvas>(true)) {
            if (other != canvas) {
                EXPECT_LT(other->sortOrder, canvas->sortOrder) << other->game_object().path();
            }
        }
        headless.frames(1);
        EXPECT_EQ(image->color.w, 1.0f);
        EXPECT_EQ(headless.engine().mixer()->master_volume(), 0.0f);
        headless.frames(70);
        EXPECT_EQ(image->color.w, 0.0f);
        EXPECT_EQ(headless.engine().mixer()->master_volume(), 1.0f);
    }
}

// A stage that fails to load leaves the player on the menu, not on a black screen: the menu
// comes back afresh, fades in, works, and says on screen, in the player's language, that the
// scene could not be opened and what is wrong where. A broken menu leaves the loader showing
// it; a broken menu opened from a stage brings the stage back, afresh, saying so. The engine
// notes the failure for the run's exit code.
TEST(Menu, AStageThatFailsToLoadLeavesTheMenuFadedInWithTheError) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* file;  // replaced in a copy of the content
        const char* text;
        const char* language;
        const char* screen;    // the scene the player is left on
        const char* headline;  // the first line of the error
        const char* says;
    };
    const Case cases[] = {
        // Refused as it is read (the menu stays as it was, faded out) ...
        {"unreadable", "scenes/blue_marble.json", R"({"format": 1, "objects": [{"name": 3}]})",
         "English", "menu", "The scene could not be opened.", "blue_marble.json"},
        // ... or half made (the menu was gone already).
        {"half made", "scenes/blue_marble.json",
         R"({"format": 1, "objects": [{"name": "Registry", "components": [{"type": "Debris_Manager_CS", "Limit_Sqr_Distance": "far"}]}]})",
         "Japanese", "menu", "シーンを開けませんでした。", "Limit_Sqr_Distance"},
        {"no menu", "build.json", R"({"scenes": ["loader"]})", "English", "loader",
         "The scene could not be opened.", "no scene at build index 1"},
        // From a stage, the menu button's window leads to a broken menu: the stage comes back.
        {"menu from a stage", "scenes/menu.json", R"({"format": 1, "objects": [{"name": 3}]})",
         "Japanese", "blue_marble", "シーンを開けませんでした。", "menu.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path content = fs::temp_directory_path() / "broken_content";
        fs::remove_all(content);
        fs::copy(test::content_root(), content, fs::copy_options::recursive);
        std::ofstream(content / c.file, std::ios::trunc) << c.text;
        test::HeadlessEngine headless(0, content.string());
        eng::World& world = headless.world();
        world.input().system_language = c.language;
        const bool fromStage = c.screen == std::string("blue_marble");
        headless.load(fromStage ? "blue_marble" : "loader");
        eng::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(fromStage ? "10 tap Menu_Button\n30 tap Confirm_Yes_Button\n"
                                           : "30 tap Stage_Launch_Button\n",
                                 "script", error))
            << error;
        headless.play(script, 180);  // the press, the fade-out, the failed load, the fade-in
        EXPECT_TRUE(headless.engine().load_failed());
        ASSERT_EQ(world.scene_name(), c.screen);
        const char* canvas = c.screen == std::string("menu")     ? "Menu_UI"
                             : c.screen == std::string("loader") ? "Loader_UI"
                                                                 : "Load_Error_UI";
        const eng::Text* shown =
            world.find(std::string(canvas) + "/Load_Error_Text")->get_component<eng::Text>();
        EXPECT_TRUE(shown->enabled());
        EXPECT_TRUE(shown->text.starts_with(std::string(c.headline) + "\n")) << shown->text;
        EXPECT_NE(shown->text.find(c.says), std::string::npos) << shown->text;
        // Its box lies across the screen, upright too (it was 1100 units wide, wider than a
        // phone held upright).
        for (const auto& [w, h] : {std::pair{1280, 720}, {720, 1280}, {1170, 2532}}) {
            world.input().screen_width = w;
            world.input().screen_height = h;
            eng::UiRect box;
            ASSERT_TRUE(shown->game_object().get_component<eng::RectTransform>()->screen_rect(box));
            EXPECT_TRUE(box.min.x >= 0.0f && box.max.x <= w && box.min.y >= 0.0f && box.max.y <= h)
                << "leaves the " << w << "x" << h << " screen";
        }
        world.input().screen_width = 1280;
        world.input().screen_height = 720;
        if (c.screen == std::string("loader"))
            continue;
        EXPECT_EQ(fade_alpha(world), 0.0f) << "faded back in";
        EXPECT_EQ(world.time().time_scale(), 1.0f);
        if (fromStage) {
            EXPECT_FALSE(Game_Controller_CS::Is_Paused) << "the stage came back afresh";
            continue;
        }
        const std::string title = text(world, "Menu_UI/Stage_Title_Text");
        ASSERT_TRUE(
            script.parse(std::to_string(headless.runner().frame()) + " tap Stage_Next_Button\n",
                         "script", error))
            << error;
        headless.play(script, 3);
        EXPECT_NE(text(world, "Menu_UI/Stage_Title_Text"), title) << "the menu's buttons work";
    }
}

}  // namespace
