// Screenshots: file names from the local time, the folder below the data folder made on the
// first shot, the O and Q keys and the "Shot" button.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "Scripts/ScreenShot.h"
#include "engine/input/script.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// 3 July 2026, 14:05:09 local time.
std::time_t fixed_time() {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 stands for 2026 and 6 for July.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 6;
    local.tm_mday = 3;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    // A negative value makes mktime work out for itself whether daylight saving applies, so the
    // hour stays 14 instead of shifting by one in some zones.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// A temporary data folder and a fixed clock make the paths and file names predictable. The
// environment variable and the static clock belong to the whole process, so TearDown clears the
// one and puts the system clock back in the other.
class Screenshots : public ::testing::Test {
public:
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    fs::path data = fs::temp_directory_path() / "shots_data";
    ScreenShot* shot = nullptr;

    void SetUp() override {
        // A folder left by an earlier test would make the first shot report an existing path
        // instead of creating it.
        fs::remove_all(data);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        ScreenShot::clock = &fixed_time;
        shot = world.create_object("ScreenShot")->add_component<ScreenShot>();
    }
    void TearDown() override {
        ScreenShot::clock = &ScreenShot::system_clock_now;
        unsetenv("XDG_DATA_HOME");
    }
    std::string folder() const { return (data / "orbit-sandbox").string() + "/ScreenShots/"; }

    // Plays `frames` frames with events at frames counted from now.
    void play(const std::vector<std::pair<int, std::string>>& events, int frames) {
        std::string text;
        // Event frames are relative, but the script wants absolute ones, so the runner's current
        // frame is added: with the runner at 12, {1, "up 0"} becomes the line "13 up 0".
        for (const auto& [frame, event] : events)
            text += std::to_string(headless.runner().frame() + frame) + " " + event + "\n";
        eng::InputScript s;
        std::string error;
        // A failed ASSERT returns from play() only, so the calling test carries on without the
        // events having been played.
        ASSERT_TRUE(s.parse(text, "test", error)) << error;
        headless.play(s, frames);
    }
};

TEST_F(Screenshots, TheFileNameIsTheLocalTimeThenTheTitle) {
    using Style = ScreenShot::TIME_STAMP;
    const std::time_t when = fixed_time();
    struct Case {
        Style style;
        const char* stamp;
    };
    const Case cases[] = {
        {Style::MMDDHHMMSS, "0703140509"},
        {Style::YYYYMMDDHHMMSS, "20260703140509"},
        {static_cast<Style>(7), "20260703140509"},  // any other value: the long form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(ScreenShot::getTimeStamp(c.style, when), c.stamp);
        // The same style now goes through a whole shot, where the title must be the stamp, then
        // the default image title "img", then ".png".
        shot->_timeStampStyle = c.style;
        test::LogCapture log;
        shot->Take_Shot();
        EXPECT_TRUE(log.contains(std::string("Title: ") + c.stamp + "img.png"));
    }
}

TEST_F(Screenshots, TheFirstShotMakesTheFolderAndLaterOnesFindIt) {
    {
        // This capture ends with the block, so the one below hears only the second shot.
        test::LogCapture log;
        shot->Take_Shot();
        const std::vector<std::string> said = log.lines();
        // This has to be an ASSERT: with fewer lines, the index size() - 2 further down could run
        // out of range.
        ASSERT_GE(said.size(), 3u);
        EXPECT_EQ(said.front(), "CreateFolder: " + folder());
        EXPECT_EQ(said[said.size() - 2], "Title: 0703140509img.png");
        EXPECT_EQ(said.back(), "Directory: " + folder());
        EXPECT_TRUE(log.contains("0703140509img.png' is skipped")) << "headless: no picture";
        EXPECT_TRUE(fs::is_directory(folder()));
    }
    test::LogCapture log;
    shot->_imageTitle = "orbit";
    shot->Take_Shot();
    EXPECT_EQ(log.lines().front(), "The path exists");
    EXPECT_TRUE(log.contains("Title: 0703140509orbit.png"));
}

TEST_F(Screenshots, WithoutADataFolderTheShotIsSkipped) {
    const char* home = std::getenv("HOME");
    // The text is copied because the pointer from getenv may no longer be valid once the variable
    // is unset.
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_DATA_HOME");
    // HOME is the usual fallback for XDG_DATA_HOME, so both must be missing to leave no data
    // folder.
    unsetenv("HOME");
    test::LogCapture log;
    shot->Take_Shot();
    // HOME is put back before the checks, because a failing ASSERT would return early and leave it
    // unset for later tests.
    if (!savedHome.empty())
        setenv("HOME", savedHome.c_str(), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("no data folder"));
}

TEST_F(Screenshots, OShootsQShowsAndHidesTheShotButton) {
    headless.frames(1);
    {
        test::LogCapture log;
        play({{0, "key o"}}, 2);
        EXPECT_TRUE(log.contains("Title: ")) << "O shoots with the button hidden";
    }
    play({{0, "key q"}}, 2);
    EXPECT_TRUE(shot->_shotButtonActive);
    {
        // The button: 40 x 20 pixels at (10, 10) from the top left.
        const int y = world.input().screen_height - 20;
        test::LogCapture log;
        // Pointer y counts up from the bottom, so a button reaching from 10 to 30 pixels below the
        // top has its middle at screen_height - 20. Across, it runs from 10 to 50, with its middle
        // at 30. Press and release fall in separate frames.
        play({{1, "down 0 30 " + std::to_string(y)}, {2, "up 0"}}, 4);
        EXPECT_TRUE(log.contains("Title: ")) << "a click on the button shoots";
    }
    {
        // The capture starts before the Q press, so neither hiding the button nor the click on its
        // old place may log a shot.
        test::LogCapture log;
        play({{0, "key q"}}, 2);
        EXPECT_FALSE(shot->_shotButtonActive);
        const int y = world.input().screen_height - 20;
        play({{1, "down 0 30 " + std::to_string(y)}, {2, "up 0"}}, 4);
        EXPECT_FALSE(log.contains("Title: ")) << "no button, no shot";
    }
}

}  // namespace
