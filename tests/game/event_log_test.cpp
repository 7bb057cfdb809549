// The event log panel: the newest entries, one a line, oldest first, with no leading break.

#include <gtest/gtest.h>

#include "Scripts/General_Settings_CS.h"
#include "Scripts/UI_Log_Backdrop_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

// Checks the log panel by two routes: panels built by hand in the fixture's world, and the panel
// that comes with the loaded blue_marble stage. Entries go in through Set_Log on a given panel or
// through the static Post, which reaches the panel held in Instance, and the checks read the
// joined lines back from logText. The backdrop test then measures the text's rectangle against the
// height of those lines.
struct EventLog : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();

    // The text object is a child of the panel's object, so hiding the panel hides its text too.
    // The tests that use this run no frame, so entries must reach the text without one.
    UI_Log_Control_CS* panel(int maxLogNum) {
        eng::GameObject* o = world.create_object("Log");
        auto* log = o->add_component<UI_Log_Control_CS>();
        log->logText = world.create_object("Log_Text", o)->add_component<eng::Text>();
        log->maxLogNum = maxLogNum;
        return log;
    }
};

TEST_F(EventLog, KeepsTheNewestEntriesOneALine) {
    struct Case {
        const char* name;
        int maxLogNum;
        std::vector<std::string> entries;
        std::string shown;
    };
    std::vector<std::string> eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.push_back("entry " + std::to_string(i));
    // With a limit of 1, "x" is dropped when "  y" arrives, so "  y" becomes the first line and
    // loses its blanks; with 10, "x" stays first and the blanks survive.
    const Case cases[] = {
        {"the first entry alone, no leading line break", 10, {"A Launcehd."}, "A Launcehd."},
        {"eleven of ten: entries 2 to 11", 10, eleven,
         "entry 2\nentry 3\nentry 4\nentry 5\nentry 6\nentry 7\nentry 8\nentry 9\nentry 10\nentry "
         "11"},
        {"blanks show when not the first line", 10, {"x", "  y"}, "x\n  y"},
        {"and go once the line is the first", 1, {"x", "  y"}, "y"},
        {"the caller's text, unchanged",
         10,
         {"Sat. #0001 Collided with Sat. #0002."},
         "Sat. #0001 Collided with Sat. #0002."},
        {"none kept", 0, {"a", "b"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Panels of earlier cases are still in the world, so entries go to this one by pointer,
        // not through Post.
        UI_Log_Control_CS* log = panel(c.maxLogNum);
        for (const std::string& e : c.entries)
            log->Set_Log(e);
        EXPECT_EQ(log->logText->text, c.shown);
    }
}

TEST_F(EventLog, RecordsWhileHiddenAndShowsAllOnReturn) {
    UI_Log_Control_CS* log = panel(10);
    EXPECT_EQ(UI_Log_Control_CS::Instance.get(), log);
    EXPECT_EQ(log->logText->text, "") << "an empty panel to start";
    log->game_object().set_active(false);
    UI_Log_Control_CS::Post("one");
    UI_Log_Control_CS::Post("two");
    // With no frame run after the return, activation itself must rebuild the text from the
    // recorded entries.
    log->logText->text = "stale";  // whatever the panel showed while hidden
    log->game_object().set_active(true);
    EXPECT_EQ(log->logText->text, "one\ntwo");
}

TEST_F(EventLog, ANewSceneStartsWithAnEmptyLog) {
    headless.load("blue_marble");
    headless.frames(1);
    UI_Log_Control_CS::Post("Sat. #0000 Launcehd.");
    headless.load("blue_marble");
    headless.frames(1);
    // Instance must point at the second load's panel before its text can be read.
    ASSERT_NE(UI_Log_Control_CS::Instance.get(), nullptr);
    EXPECT_EQ(UI_Log_Control_CS::Instance->logText->text, "");
}

// The stage's log panel: no backdrop while the log is empty (it darkened the planet behind
// it), then a backdrop that holds the lines shown, no line taller, never above the scene's size.
TEST_F(EventLog, TheBackdropFitsTheLinesShown) {
    // Set before the load so that the panel comes up active.
    General_Settings_CS::Current_Option_Data->Show_Log = true;
    headless.load("blue_marble");
    headless.frames(1);
    eng::GameObject* panel = world.find("HUD/Log_Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->active_in_hierarchy()) << "the log is on";
    auto* backdrop = panel->get_component<eng::Image>();
    auto* rect = panel->get_component<eng::RectTransform>();
    auto* text = world.find("HUD/Log_Panel/Log_Text")->get_component<eng::Text>();
    const float sceneHeight = 236.0f;
    EXPECT_FALSE(backdrop->enabled()) << "an empty log has no backdrop";

    // Twelve entries go two past the ten lines kept, so the last rounds check that the size stops
    // growing.
    for (int entries = 1; entries <= 12; ++entries) {
        SCOPED_TRACE(std::to_string(entries) + " entries");
        UI_Log_Control_CS::Post("Sat. #" + std::to_string(1000 + entries) + " Launcehd.");
        headless.frames(1);
        const int lines = std::min(entries, 10);
        EXPECT_EQ(UI_Log_Backdrop_CS::line_count(text->text), lines);
        EXPECT_TRUE(backdrop->enabled());
        eng::UiRect textRect;
        ASSERT_TRUE(text->game_object().get_component<eng::RectTransform>()->local_rect(textRect));
        // Half a unit of tolerance absorbs rounding; with the next check, the height is held
        // between that of the lines shown and one line more.
        EXPECT_GE(textRect.size().y + 0.5f, text->block_height(lines)) << "a line spills out";
        EXPECT_LT(textRect.size().y, text->block_height(lines + 1)) << "room for a line more";
        EXPECT_LE(rect->sizeDelta.y, sceneHeight);
    }
}

}  // namespace
