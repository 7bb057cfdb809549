// The options panel as a player meets it on a shipped stage: opened from the HUD, a choice
// made, the licence page looked at, closed again; its texts in Japanese on a Japanese system.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/input/script.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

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
