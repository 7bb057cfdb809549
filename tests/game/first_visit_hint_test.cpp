// The first-visit hint: shown on a stage not visited before, in the player's wording, gone at
// the first launch or a tap on it, remembered under its own preferences key, and invisible to
// the game's play: a visited and an unvisited stage play and dump the same.

#include <gtest/gtest.h>

#include <sstream>

#include "Scripts/UI_First_Visit_Hint_CS.h"
#include "engine/input/script.h"
#include "engine/io/preferences.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

using Hint = UI_First_Visit_Hint_CS;

// Drives the hint through loaded stages: load() seeds or deletes the stored list of visited stages
// and runs one frame, play() feeds in scripted input, and the checks read the hint's state, its
// text and backdrop, and the list left behind. That list is a JSON array in the preferences, which
// last across stage loads, so a second load sees what an earlier play stored. Names_Stage looks a
// stage up in it and With_Stage adds one. The closing test builds its own engine twice and
// compares the dumps.
struct FirstVisitHint : ::testing::Test {
    test::HeadlessEngine headless{5};
    eng::World& world = headless.world();

    eng::Preferences& preferences() { return *world.service<eng::Preferences>(); }
    // Loads a stage with the stored list of visited stages (none: no key).
    Hint* load(const std::string& stage, const char* visited = nullptr) {
        // A null pointer removes the key, while an empty string is stored as a value. Either is
        // done before the load, so the hint finds it when the stage comes up.
        if (visited)
            preferences().set_string(Hint::kVisitedKey, visited);
        else
            preferences().delete_key(Hint::kVisitedKey);
        headless.load(stage);
        headless.frames(1);
        return world.find_components<Hint>().empty() ? nullptr : world.find_components<Hint>()[0];
    }
    // Each script line starts with the runner's frame number, counted on from earlier loads and
    // plays. A failed ASSERT leaves just this helper: the script is not played, and the calling
    // test goes on with the failure recorded.
    void play(const std::string& lines, int frames) {
        eng::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(lines, "hint", error)) << error;
        headless.play(script, frames);
    }
    // Looked up on each call, so it finds the current stage's text after a reload.
    const eng::Text& text() {
        return *world.find("HUD/Hint/Hint_Text")->get_component<eng::Text>();
    }
    bool backdrop_shown() { return world.find("HUD/Hint")->get_component<eng::Image>()->enabled(); }
};

TEST_F(FirstVisitHint, ShowsOnAFirstVisitAndGoesAtTheFirstLaunch) {
    Hint* hint = load("blue_marble");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->Is_Shown());
    EXPECT_TRUE(backdrop_shown() && text().enabled());
    for (const char* move : {"LAUNCH", "right-click", "Drag", "Wheel", "Camera", "Path", "Rewind"})
        EXPECT_NE(text().text.find(move), std::string::npos) << move;

    // The load ran one frame, so twelve more carry the count past the tap at 10.
    play("10 tap Launch_Button\n", 12);
    EXPECT_FALSE(hint->Is_Shown());
    EXPECT_FALSE(backdrop_shown() || text().enabled());
    EXPECT_EQ(preferences().get_string(Hint::kVisitedKey), R"(["blue_marble"])");

    // The same stage again: no hint; another stage: its own first visit.
    headless.load("blue_marble");
    headless.frames(1);
    EXPECT_FALSE(world.find_components<Hint>()[0]->Is_Shown());
    // The engine's own load is used here because the fixture's load() without a list would delete
    // the key under test.
    headless.load("twin_worlds");
    headless.frames(1);
    EXPECT_TRUE(world.find_components<Hint>()[0]->Is_Shown());
    play("200 tap Launch_Button\n", 200);  // the runner counts on through loads
    EXPECT_EQ(preferences().get_string(Hint::kVisitedKey), R"(["blue_marble","twin_worlds"])");
}

TEST_F(FirstVisitHint, ATapOnItClosesItButNotATapElsewhereADragOrAPinch) {
    Hint* hint = load("blue_marble");
    eng::UiRect r;
    ASSERT_TRUE(world.find("HUD/Hint")->get_component<eng::RectTransform>()->screen_rect(r));
    // Screen y grows upwards: the first case adds 20 to the rectangle's top edge to tap above the
    // hint.
    const int x = static_cast<int>(r.center().x), y = static_cast<int>(r.center().y);
    auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    struct Case {
        const char* name;
        std::string lines;  // "+N": N frames after the case's first line
        bool closes;
    };
    // The stage is loaded once for all cases, so the one that closes the hint has to come last.
    const Case cases[] = {
        {"a tap on the planet above it",
         "down 0 " + at(x, static_cast<int>(r.max.y) + 20) + "\n+1 up 0\n", false},
        {"a drag that starts on it turns the view",
         "down 0 " + at(x, y) + "\n+1 move 0 " + at(x + 120, y) + "\n+2 up 0\n", false},
        {"a pinch (the wheel) over it zooms",
         "down 501 " + at(x - 20, y) + "\n+0 down 502 " + at(x + 20, y) + "\n+1 move 501 " +
             at(x - 40, y) + "\n+2 up 501\n+2 up 502\n",
         false},
        {"a tap on it", "down 0 " + at(x, y) + "\n+1 up 0\n", true},
    };
    for (const Case& c : cases) {
        // Scripts take absolute frame numbers, so each case is placed from the next frame the
        // runner will play.
        const long frame = headless.runner().frame() + 1;
        SCOPED_TRACE(c.name);
        std::string script, line;
        std::istringstream in(c.lines);
        for (bool first = true; std::getline(in, line); first = false) {
            int offset = 0;
            if (!first) {
                // Takes the digits between the plus sign and the first blank: if the case starts
                // at frame 20, "+2 up 0" becomes "22 up 0".
                offset = std::stoi(line.substr(1, line.find(' ') - 1));
                line = line.substr(line.find(' ') + 1);
            }
            script += std::to_string(frame + offset) + " " + line + "\n";
        }
        // The latest offset is 2, so ten frames finish each gesture before the next case begins.
        play(script, 10);
        EXPECT_EQ(hint->Is_Shown(), !c.closes);
    }
    // Closing by a tap records the visit just as a launch does.
    EXPECT_TRUE(Hint::Names_Stage(preferences().get_string(Hint::kVisitedKey), "blue_marble"));
}

TEST_F(FirstVisitHint, WordedForTheScreenAndTheLanguage) {
    struct Case {
        bool touch;
        const char* language;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const Case cases[] = {
        {false, "English", {"right-click", "Wheel", "Click here"}, {"Tap", "Pinch"}},
        {true, "English", {"Tap LAUNCH", "Pinch", "Tap here"}, {"click", "Wheel"}},
        {false, "Japanese", {"右クリック", "ホイール"}, {"LAUNCH"}},
        {true, "Japanese", {"タップ", "ピンチ"}, {"クリック", "LAUNCH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.touch ? ", touch" : ", mouse"));
        // Both are set before the load, so the first wording is already the right one. load()
        // without a list deletes the key, which makes moon_harbor unvisited again in each round.
        world.input().touch_screen = c.touch;
        world.input().system_language = c.language;
        load("moon_harbor");
        for (const std::string& s : c.says)
            EXPECT_NE(text().text.find(s), std::string::npos) << s;
        for (const std::string& s : c.never)
            EXPECT_EQ(text().text.find(s), std::string::npos) << s;
    }
    // A first real touch on a desktop's touch screen turns the wording to taps.
    world.input().touch_screen = false;
    world.input().system_language = "English";
    load("moon_harbor");
    // No reload follows, so the hint already on screen has to change its wording within one frame.
    world.input().touch_screen = true;
    headless.frames(1);
    EXPECT_NE(text().text.find("Tap LAUNCH"), std::string::npos);
}

TEST_F(FirstVisitHint, TheStoredListIsReadWithCare) {
    struct Case {
        const char* stored;
        bool names;
        const char* after;
    };
    // A stage already named is not added twice, and text that is not a JSON array is replaced by a
    // new list. In the last case the 1 does not match but is kept, and the blank after the comma
    // goes because the list is written out again.
    const Case cases[] = {
        {"", false, R"(["rock_belt"])"},
        {R"(["rock_belt"])", true, R"(["rock_belt"])"},
        {R"(["blue_marble"])", false, R"(["blue_marble","rock_belt"])"},
        {"not json", false, R"(["rock_belt"])"},
        {R"({"rock_belt": true})", false, R"(["rock_belt"])"},
        {R"([1, "rock_belt"])", true, R"([1,"rock_belt"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(Hint::Names_Stage(c.stored, "rock_belt"), c.names);
        EXPECT_EQ(Hint::With_Stage(c.stored, "rock_belt"), c.after);
    }
    // The same rule through a real load: the stage is on the stored list, so its hint starts
    // hidden.
    Hint* hint = load("rock_belt", R"(["rock_belt"])");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->Is_Shown()) << "visited before";
    EXPECT_FALSE(backdrop_shown());
}

// The hint is the player's, not the game's: the same script, with a drag across the hint and
// launches, plays the same objects and texts on a first visit and on a later one.
TEST(FirstVisitHintPlay, AVisitedAndAnUnvisitedStagePlayTheSame) {
    const std::string lines =
        "5 down 0 640 300\n6 move 0 700 310\n7 move 0 760 320\n8 up 0\n"
        "30 tap Launch_Button\n90 tap Launch_Button\n100 down 0 600 320\n101 move 0 650 300\n"
        "102 up 0\n";
    eng::Json dumps[2];
    // Both rounds build a new engine with the same argument and play the same script, so the
    // stored list is the one difference between them.
    for (int visited = 0; visited < 2; ++visited) {
        test::HeadlessEngine headless(9);
        auto& preferences = *headless.world().service<eng::Preferences>();
        if (visited)
            preferences.set_string(Hint::kVisitedKey, R"(["blue_marble"])");
        else
            preferences.delete_key(Hint::kVisitedKey);
        headless.load("blue_marble");
        eng::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(lines, "drag", error)) << error;
        // The last input is at frame 102, which leaves the launches well over a hundred frames to
        // show any difference.
        headless.play(script, 240);
        // Kept outside the loop, as each round's engine is gone when the round ends.
        dumps[visited] = headless.engine().dump();
    }
    EXPECT_EQ(dumps[0]["objects"], dumps[1]["objects"]);
    EXPECT_EQ(dumps[0]["texts"], dumps[1]["texts"]);
}

}  // namespace
