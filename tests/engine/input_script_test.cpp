// Input scripts: what a line may say, which files are read at all, and that scripted touches
// follow the same touch rule as the platform's.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/script.h"

namespace {

namespace fs = std::filesystem;

std::string parse_error(const std::string& text) {
    eng::InputScript script;
    std::string error;
    EXPECT_FALSE(script.parse(text, "s.input", error)) << text;
    EXPECT_TRUE(script.events().empty()) << "nothing is kept from a refused script";
    return error;
}

TEST(InputScriptLines, BadLinesNameTheLineAndTheReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"0 key a\nfoo down 0 1 1\n", "s.input:2: expected a frame number first"},
        {"-1 up 0\n", "s.input:1: frame numbers run from 0 to 999999999, not '-1'"},
        {"99999999999999999999 up 0\n", "s.input:1: frame numbers run from 0"},
        {"1000000000 up 0\n", "s.input:1: frame numbers run from 0"},
        {"10abc up 0\n", "s.input:1: expected a frame number first"},
        {"5\n", "s.input:1: expected an event after the frame number"},
        {"5 fly\n", "s.input:1: unknown event 'fly'"},
        {"5 down 0 1\n", "s.input:1: down needs a finger id and a pixel position x y"},
        {"5 up\n", "s.input:1: up needs a finger id"},
        // Ids from 1000 up are the taps' own: a scripted one would cancel a tap.
        {"5 down 1000 1 1\n", "s.input:1: finger ids run from 0 to 999, not '1000'"},
        {"5 up -1\n", "s.input:1: finger ids run from 0 to 999, not '-1'"},
        {"5 up 99999999999\n", "s.input:1: finger ids run from 0 to 999"},
        {"5 down 0 nan 1\n", "s.input:1: positions are finite pixels"},
        {"5 move 0 1 inf\n", "s.input:1: positions are finite pixels"},
        {"5 down 0 1e999 1\n", "s.input:1: positions are finite pixels"},
        {"5 down 0 1 2000000\n", "s.input:1: positions are finite pixels"},
        {"5 down 0 1 2 3\n", "s.input:1: unexpected '3'"},
        {"5 key f5\n", "s.input:1: unknown key 'f5'"},
        {"5 tap   \n", "s.input:1: tap needs an object name"},
        {std::string("5 key ").append(100000, 'x').append("\n"),
         "s.input:1: unknown key 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(parse_error(text).rfind(message, 0), 0u)
            << text.substr(0, 60) << " gave " << parse_error(text).substr(0, 200);
}

TEST(InputScriptLines, GoodLinesReadAsBefore) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.parse("# a comment\n\n"
                     "3 tap HUD Launch  \r\n"
                     "+2 down 999 -5.5 +7 # trailing comment\r\n"
                     "1 key Escape\n",
                     "s.input", error))
        << error;
    ASSERT_EQ(script.events().size(), 3u);
    const auto& e = script.events();
    EXPECT_EQ(e[0].frame, 1);
    EXPECT_EQ(e[0].key, eng::keys::Escape);
    EXPECT_EQ(e[1].frame, 2);
    EXPECT_EQ(e[1].finger, 999);
    EXPECT_FLOAT_EQ(e[1].position.x, -5.5f);
    EXPECT_FLOAT_EQ(e[1].position.y, 7.0f);
    EXPECT_EQ(e[1].line, 4);
    EXPECT_EQ(e[2].name, "HUD Launch");
}

class InputScriptFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orbit_script_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string load_error(const fs::path& path) {
        eng::InputScript script;
        std::string error;
        EXPECT_FALSE(script.load(path.string(), error)) << path;
        return error;
    }
};

TEST_F(InputScriptFiles, OnlyARegularFileOfBoundedSizeIsRead) {
    const fs::path fifo = dir / "endless.input";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir / "big.input";
    std::ofstream(big) << "0 key a\n";
    fs::resize_file(big, eng::kMaxScriptBytes + 1);

    const std::pair<fs::path, std::string> cases[] = {
        {dir, ": is a folder, not an input script"},
        {fifo, ": not a regular file"},  // never opened for reading: no hang
        {"/dev/zero", ": not a regular file"},
        {big, ": larger than the 16 MiB an input script may be"},
        {dir / "missing.input", ": cannot be read"},
    };
    for (const auto& [path, reason] : cases)
        EXPECT_EQ(load_error(path).rfind(path.string() + reason, 0), 0u) << load_error(path);

    eng::InputScript script;
    std::string error;
    EXPECT_FALSE(script.parse(std::string(eng::kMaxScriptBytes + 1, '\n'), "text", error));
    EXPECT_EQ(error, "text: larger than the 16 MiB an input script may be");
}

TEST_F(InputScriptFiles, AFileAtTheLimitIsRead) {
    const fs::path path = dir / "full.input";
    {
        std::ofstream out(path);
        out << "7 key a\n";
        out << std::string(eng::kMaxScriptBytes - 8, '\n');
    }
    ASSERT_EQ(fs::file_size(path), eng::kMaxScriptBytes);
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.load(path.string(), error)) << error;
    ASSERT_EQ(script.events().size(), 1u);
    EXPECT_EQ(script.events()[0].frame, 7);
}

// Frames played the way the headless runner plays them; the touches each frame sees.
TEST(InputScriptTouches, ScriptedTouchesFollowTheTouchRule) {
    eng::World world;
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.parse("0 down 0 10 10\n0 up 0\n"  // a tap within one frame
                     "2 down 1 0 0\n3 move 1 5 0\n3 move 1 9 4\n"
                     "4 pause\n",
                     "s.input", error))
        << error;
    std::vector<std::string> seen;
    for (long frame = 0; frame < 6; ++frame) {
        world.input().begin_frame();
        script.apply(frame, world);
        std::string s;
        for (const eng::Touch& t : world.input().touches())
            s += std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) +
                 ":" + std::to_string(static_cast<int>(t.deltaPosition.x)) + "," +
                 std::to_string(static_cast<int>(t.deltaPosition.y)) + " ";
        seen.push_back(s);
    }
    using P = eng::TouchPhase;
    auto code = [](int finger, P phase, int dx = 0, int dy = 0) {
        return std::to_string(finger) + ":" + std::to_string(static_cast<int>(phase)) + ":" +
               std::to_string(dx) + "," + std::to_string(dy) + " ";
    };
    EXPECT_EQ(seen, (std::vector<std::string>{
                        code(0, P::Began),
                        code(0, P::Ended),  // the release shows a frame after the press
                        code(1, P::Began),
                        code(1, P::Moved, 9, 4),  // two moves add up
                        code(1, P::Canceled),     // a pause lets go of held fingers
                        "",
                    }));
}

}  // namespace
