// The options panel as a player meets it on a shipped stage: opened from the HUD, a choice
// made, the licence page looked at, closed again; its texts in Japanese on a Japanese system.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Option_Manager_CS.h"
#include "engine/input/script.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"
#include "tests/support/ui_shown.h"

namespace {

namespace fs = std::filesystem;

TEST(OptionsScene, TheHudButtonOpensThePanelAndItsButtonsWork) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.parse("5 tap Options_Button\n"
                     "10 tap Rendering_Toggle_1\n"
                     "15 tap Log_Toggle\n"
                     "20 tap License_Button\n"
                     "25 tap Next_Page_Button\n"
                     "30 tap License_Close_Button\n",
                     "test", error))
        << error;
    auto* canvas = world.find("Options")->get_component<eng::Canvas>();
    headless.play(script, 8);
    EXPECT_TRUE(canvas->enabled());
    EXPECT_TRUE(Game_Controller_CS::Is_Paused);
    EXPECT_FALSE(world.find("HUD")->get_component<eng::Canvas>()->enabled());
    headless.play(script, 10);
    EXPECT_FLOAT_EQ(headless.engine().render_settings().renderScale, 0.75f);
    EXPECT_EQ(General_Settings_CS::Current_Option_Data->Rendering_Index, 1);
    EXPECT_TRUE(world.find("HUD/Log_Panel")->active_self());
    headless.play(script, 10);
    EXPECT_TRUE(world.find("Options/License_Page")->active_self());
    EXPECT_FALSE(world.find("Options/Option_Page")->active_self());
    EXPECT_NE(
        world.find("Options/License_Page/Page_Text")->get_component<eng::Text>()->text.find("2 /"),
        std::string::npos)
        << "the next page";
    headless.play(script, 5);
    EXPECT_TRUE(world.find("Options/Option_Page")->active_self());

    ASSERT_TRUE(script.parse("40 tap Options_Close_Button\n", "test", error)) << error;
    headless.play(script, 10);
    EXPECT_FALSE(canvas->enabled());
    EXPECT_FALSE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_TRUE(world.find("HUD")->get_component<eng::Canvas>()->enabled());
}

// One page of the panel at one window size: the page is on the screen, and no two of its shown
// parts cover one another.
void expect_page_laid_out(const eng::GameObject& page, int width, int height,
                          const std::string& at) {
    eng::UiRect whole;
    ASSERT_TRUE(page.get_component<eng::RectTransform>()->screen_rect(whole)) << at;
    EXPECT_TRUE(whole.min.x >= -0.5f && whole.min.y >= -0.5f && whole.max.x <= width + 0.5f &&
                whole.max.y <= height + 0.5f)
        << page.name() << " leaves the screen at " << at;
    const std::vector<test::ShownElement> shown = test::shown_children(page);
    ASSERT_GT(shown.size(), 4u) << at;
    for (size_t i = 0; i < shown.size(); ++i) {
        const eng::UiRect& a = shown[i].rect;
        EXPECT_TRUE(a.min.x >= whole.min.x - 0.5f && a.max.x <= whole.max.x + 0.5f &&
                    a.min.y >= whole.min.y - 0.5f && a.max.y <= whole.max.y + 0.5f)
            << shown[i].name << " leaves the page at " << at;
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const eng::UiRect& b = shown[j].rect;
            const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
            const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
            EXPECT_FALSE(w > 0.5f && h > 0.5f)
                << shown[i].name << " overlaps " << shown[j].name << " at " << at;
        }
    }
}

// The panel and its licence page at every window shape a player may have, portrait 9:16 to
// ultra-wide 21:9, a phone's and a tablet's screens held either way, in the menu and on every
// stage: every label, toggle and button is on the screen and none covers another (in portrait
// the landscape panel, 900 units wide, was cut off on both sides, and the licence page's
// buttons ran into one another).
TEST(OptionsScene, ThePanelAndItsLicencePageFitEveryWindowShape) {
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{720, 1280},  {1080, 1920}, {600, 900},   {960, 1280},
                          {1170, 2532}, {2048, 2732}, {1280, 720},  {1920, 1080},
                          {2048, 1536}, {2520, 1080}, {2532, 1170}, {3440, 1440}};
    for (const char* scene :
         {"menu", "blue_marble", "twin_worlds", "moon_harbor", "rock_belt", "sandbox"}) {
        SCOPED_TRACE(scene);
        test::HeadlessEngine headless;
        headless.load(scene);
        headless.frames(1);
        eng::World& world = headless.world();
        auto* panel = world.find("Options")->get_component<Option_Manager_CS>();
        ASSERT_NE(panel, nullptr);
        panel->Switch_Option_Canvas(true);
        for (bool licence : {false, true}) {
            panel->Switch_License_Object(licence);
            headless.frames(1);
            const eng::GameObject& page =
                *world.find(licence ? "Options/License_Page" : "Options/Option_Page");
            for (const Size& size : sizes) {
                world.input().screen_width = size.width;
                world.input().screen_height = size.height;
                expect_page_laid_out(
                    page, size.width, size.height,
                    std::to_string(size.width) + "x" + std::to_string(size.height));
            }
        }
    }
}

// The game as started from a shell with a locale: LANG=ja_JP.UTF-8 orbit_sandbox ...
eng::Json run_with_locale(const std::string& lang) {
    const fs::path dump = fs::temp_directory_path() / ("options_" + lang + ".json");
    const std::string command =
        "env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=" + lang + " " + ORBIT_SANDBOX_EXE +
        " --headless --scene sandbox --frames 2 --dump " + dump.string() + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(dump);
    return eng::Json::parse(in, nullptr, false);
}

TEST(OptionsScene, JapaneseTextsOnAJapaneseSystem) {
    struct Case {
        const char* lang;
        const char* button;
        const char* close;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "オプション", "閉じる"},
        {"en_US.UTF-8", "Options", "Close"},
        {"C", "Options", "Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const eng::Json dump = run_with_locale(c.lang);
        ASSERT_TRUE(dump.is_object());
        const eng::Json& texts = dump["texts"];
        EXPECT_EQ(texts.value("HUD/Options_Button/Label", ""), c.button);
        EXPECT_EQ(texts.value("Options/Option_Page/Options_Close_Button/Label", ""), c.close);
    }
}

}  // namespace
