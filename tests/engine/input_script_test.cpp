// Input scripts: what a line may say, which files are read at all, and that scripted touches
// follow the same touch rule as the platform's.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/input/recorder.h"
#include "engine/input/script.h"
#include "tests/support/headless_engine.h"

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
    // Several values sit just past a limit: 1000000000 is one more than the last frame number,
    // finger 1000 one more than the last id, and 0.34 a little over 1/3. Others overflow the
    // number type itself, such as the twenty-digit frame. A very long key name is quoted only in
    // part, so that a bad file cannot flood the log.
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
        {"5 press\n", "s.input:1: press needs a key name"},
        {"5 release f1\n", "s.input:1: unknown key 'f1'"},
        // A frame time is finite, above 0 and at most a third of a second.
        {"0 key a\n5 dt\n", "s.input:2: dt takes a frame time in seconds above 0 and at most 1/3"},
        {"5 dt 0\n",
         "s.input:1: dt takes a frame time in seconds above 0 and at most 1/3, not '0'"},
        {"5 dt -0.01\n", "s.input:1: dt takes a frame time in seconds above 0 and at most 1/3"},
        {"5 dt 0.34\n", "s.input:1: dt takes a frame time in seconds above 0 and at most 1/3"},
        {"5 dt nan\n", "s.input:1: dt takes a frame time"},
        {"5 dt inf\n", "s.input:1: dt takes a frame time"},
        {"5 dt 1e-50\n", "s.input:1: dt takes a frame time"},  // out of a float's range
        {"5 dt 0.016s\n", "s.input:1: dt takes a frame time"},
        {"5 dt 0.016 0.016\n", "s.input:1: unexpected '0.016'"},
        {"5 screen 1280\n", "s.input:1: screen takes a width and a height in whole pixels"},
        {"5 screen 0 720\n",
         "s.input:1: screen takes a width and a height in whole pixels from 1 "
         "to 16384, not '0'"},
        {"5 screen 1280 720.5\n", "s.input:1: screen takes a width and a height"},
        {"5 screen 1280 99999\n", "s.input:1: screen takes a width and a height"},
    };
    // The expected text need only be the start of the message, so a case may leave out its tail.
    // The substr calls keep a failure readable for the key name of 100000 characters.
    for (const auto& [text, message] : cases)
        EXPECT_EQ(parse_error(text).rfind(message, 0), 0u)
            << text.substr(0, 60) << " gave " << parse_error(text).substr(0, 200);
}

// Covers what the reader tolerates: comments, empty lines, CR LF ends, a plus sign, and blanks
// after a name.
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
    // Events come out ordered by frame, not by their place in the file: the text has frames 3, 2,
    // 1 and the list has 1, 2, 3.
    EXPECT_EQ(e[0].frame, 1);
    EXPECT_EQ(e[0].key, eng::keys::Escape);
    EXPECT_EQ(e[1].frame, 2);
    EXPECT_EQ(e[1].finger, 999);
    EXPECT_FLOAT_EQ(e[1].position.x, -5.5f);
    EXPECT_FLOAT_EQ(e[1].position.y, 7.0f);
    EXPECT_EQ(e[1].line, 4);
    // Blanks inside a name belong to it; those before the line end do not.
    EXPECT_EQ(e[2].name, "HUD Launch");
}

TEST(InputScriptLines, RecordedLinesReadBackAsTheEventsTheyWriteDown) {
    // What a record writes, read back: every kind of line, positions to the last bit, and
    // the header naming the scene and the seed (a plain comment first is fine).
    using Kind = eng::InputScript::Event::Kind;
    // Fields an event's kind does not use keep these defaults, which the parsed events must show
    // as well, because the loop below compares position, key and name for each kind.
    auto event = [](Kind kind, int finger = 0, eng::Vec2 p = eng::Vec2(0.0f), int key = 0,
                    std::string name = "") {
        eng::InputScript::Event e;
        e.kind = kind;
        e.finger = finger;
        e.position = p;
        e.key = key;
        e.name = std::move(name);
        return e;
    };
    // The positions are floats with no short exact decimal form, so the exact comparison below
    // fails if the writer prints too few digits.
    const eng::InputScript::Event events[] = {
        event(Kind::Down, 500, {640.3333f, 1.0e-7f}),
        event(Kind::Move, 501, {-0.1f, 719.99994f}),
        event(Kind::Up, 502),
        event(Kind::Press, 0, {}, eng::keys::Mouse1),
        event(Kind::Release, 0, {}, 13),
        event(Kind::Press, 0, {}, 9),
        event(Kind::Release, 0, {}, 'q'),
        event(Kind::Pause),
        event(Kind::Resume),
        event(Kind::Tap, 0, {}, 0, "Launch_Button"),
        event(Kind::Screen, 0, {1920.0f, 1080.0f}),
    };
    // The first comment is neither a scene nor a seed line, and must not end the search for them.
    std::string text = "# a game of mine\n# scene blue_marble\n# seed 11\n";
    text += eng::InputScript::frame_time_line(0, 1.0f / 60.0f) + "\n";
    long frame = 0;
    for (const auto& e : events) {
        // Event i is written on frame i, so the frame numbers run from 0 to 10 and the list read
        // back has the same order. An empty line would mean a kind that cannot be recorded.
        const std::string line = eng::InputScript::line_of(frame++, e);
        ASSERT_FALSE(line.empty());
        text += line + "\n";
    }
    // Stands after the line of frame 10 but names frame 4: frame times, like events, go by their
    // frame number and not by their place in the text.
    text += eng::InputScript::frame_time_line(4, 0.0123456789f) + "\n";
    text += "# seed 12\n";  // only the first comment lines say which game it is
    text += "# end after 77 frames\n";

    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, "r.txt", error)) << error << "\n" << text;
    EXPECT_EQ(script.scene(), "blue_marble");
    EXPECT_EQ(script.seed(), 11u);
    // The length comes from the end line, not from the last event, which is on frame 10.
    EXPECT_EQ(script.frames(), 77);
    ASSERT_EQ(script.events().size(), std::size(events));
    for (size_t i = 0; i < std::size(events); ++i) {
        const auto& got = script.events()[i];
        EXPECT_EQ(got.frame, static_cast<long>(i));
        EXPECT_EQ(got.kind, events[i].kind) << i;
        EXPECT_EQ(got.position, events[i].position) << i;
        EXPECT_EQ(got.key, events[i].key) << i;
        EXPECT_EQ(got.name, events[i].name) << i;
        // Only touch lines write a finger id, so only these kinds promise to bring it back.
        if (got.kind == Kind::Down || got.kind == Kind::Move || got.kind == Kind::Up) {
            EXPECT_EQ(got.finger, events[i].finger) << i;
        }
    }
    // A frame time holds from its line to the next; before the first, the run's own.
    ASSERT_TRUE(script.has_frame_times());
    // The second argument is the run's own frame time, used where no line has set one yet. Here
    // frame 0 has a line, so 0.5 is not returned: frames 0 to 3 take 1/60 and those from 4 on the
    // later value.
    EXPECT_EQ(script.frame_time(0, 0.5f), 1.0f / 60.0f);
    EXPECT_EQ(script.frame_time(3, 0.5f), 1.0f / 60.0f);
    EXPECT_EQ(script.frame_time(4, 0.5f), 0.0123456789f);
    EXPECT_EQ(script.frame_time(99, 0.5f), 0.0123456789f);

    // The same object parses a second text, which must leave nothing of the first: scene, seed and
    // length are gone, and frame 1, before the only dt line, falls back to 0.5.
    ASSERT_TRUE(script.parse("2 dt 0.02\n0 key a\n", "s", error)) << error;
    EXPECT_EQ(script.frame_time(1, 0.5f), 0.5f);
    EXPECT_EQ(script.frame_time(2, 0.5f), 0.02f);
    EXPECT_TRUE(script.scene().empty());
    EXPECT_FALSE(script.seed());
    EXPECT_FALSE(script.frames());
    // The result is empty rather than a line that parsing would refuse, so a writer has to check
    // for it before adding the line to a file.
    EXPECT_EQ(eng::InputScript::line_of(0, event(Kind::Press, 0, {}, 200)), "")
        << "a key with no name has no line";
}

TEST(InputScriptLines, LfCrAndCrLfEndLinesAlike) {
    for (const char* end : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        std::string text;
        // If a lone CR did not end a line, the first comment would swallow the rest of that text.
        for (const char* line : {"# scene sandbox", "# seed 4", "2 key a", "", "5 tap A B",
                                 "7 up 3", "# end after 9 frames"})
            text += std::string(line) + end;
        eng::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(text, "s.input", error)) << error;
        ASSERT_EQ(script.events().size(), 3u);
        EXPECT_EQ(script.events()[1].name, "A B");
        EXPECT_EQ(script.events()[2].line, 6) << "a CR LF is one line end";
        EXPECT_EQ(script.scene(), "sandbox");
        EXPECT_EQ(script.seed(), 4u);
        EXPECT_EQ(script.frames(), 9);
    }
}

TEST(InputScriptLines, ARecordWithoutItsEndLinePlaysToTheLastFrameItNames) {
    // This first line is what marks a text as a record. Only then does a missing end line count as
    // cut short.
    const std::string header = std::string(eng::kRecordHeader) + ": ...\n# scene sandbox\n";
    const struct Case {
        const char* name;
        std::string text;
        // Without a whole end line, a record lasts one frame more than the last number it names,
        // since frames start at 0: a last line "9 dt 0.03" gives 10. A last line with no line end
        // may have lost characters and is dropped, so "12 down 0 337.1" leaves frame 4 and 5
        // frames, and "# end after 3", perhaps once 30, leaves frame 6 and 7 frames. A
        // hand-written script keeps its unfinished last line and has no length.
        std::optional<long> frames;
        bool cutShort;
        size_t events;
    } cases[] = {
        {"whole", header + "0 dt 0.02\n4 key a\n# end after 30 frames\n", 30, false, 1},
        {"no end line", header + "0 dt 0.02\n4 key a\n9 dt 0.03\n", 10, true, 1},
        {"last line cut", header + "0 dt 0.02\n4 key a\n12 down 0 337.1", 5, true, 1},
        {"end line cut", header + "4 key a\n6 up 0\n# end after 3", 7, true, 2},
        {"a script, not a record", "4 key a\n9 up 1", std::nullopt, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(c.text, "r.txt", error)) << error;
        EXPECT_EQ(script.frames(), c.frames);
        EXPECT_EQ(script.cut_short(), c.cutShort);
        EXPECT_EQ(script.events().size(), c.events);
    }
}

TEST(InputScriptTaps, ATapOnAMissingControlIsSaidOnceForEachName) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("0 tap Gone\n0 tap Gone\n1 tap Gone\n1 tap Other\n2 tap Gone\n",
                             "s.input", error))
        << error;
    eng::World world;  // no UI: no control to tap
    test::LogCapture log;
    // Gone is tapped four times over three frames, twice within one, and Other once. Two log lines
    // in all show that the memory of names lasts from frame to frame.
    for (long frame = 0; frame < 3; ++frame) {
        world.input().begin_frame();
        script.apply(frame, world);
    }
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("'Gone'"), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("'Other'"), std::string::npos) << log.lines()[1];
}

class InputScriptFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp writes the unique ending over the X characters in place, so it needs a writable
        // string, which then holds the folder's real name.
        std::string pattern = (fs::temp_directory_path() / "orbit_script_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Loads a file that must be refused and returns the message, as parse_error does for text.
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
    // The content starts with a valid line and is then stretched to one byte over the limit, so it
    // is the size that gets the file refused.
    std::ofstream(big) << "0 key a\n";
    fs::resize_file(big, eng::kMaxScriptBytes + 1);

    const std::pair<fs::path, std::string> cases[] = {
        {dir, ": is a folder, not a file"},
        {fifo, ": not a regular file"},  // never opened for reading: no hang
        {"/dev/zero", ": not a regular file"},
        {big, ": larger than the 16 MiB an input script may be"},
        {dir / "missing.input", ": cannot be read"},
    };
    // Each message must begin with the path as given, followed by the reason.
    for (const auto& [path, reason] : cases)
        EXPECT_EQ(load_error(path).rfind(path.string() + reason, 0), 0u) << load_error(path);

    eng::InputScript script;
    std::string error;
    // Text handed over directly meets the same limit as a file. It is all empty lines, so nothing
    // but its length can be wrong with it.
    EXPECT_FALSE(script.parse(std::string(eng::kMaxScriptBytes + 1, '\n'), "text", error));
    EXPECT_EQ(error, "text: larger than the 16 MiB an input script may be");
}

// Fills a record until the recorder gives up, then loads it as a script: what was written before
// the limit must still be a whole, playable record.
TEST_F(InputScriptFiles, ARecordEndsBeforeItOutgrowsWhatAScriptMayBe) {
    const fs::path path = dir / "long.txt";
    eng::InputRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.open(path.string(), "sandbox", 1, 1280, 720, error)) << error;
    eng::InputScript::Event key;
    key.kind = eng::InputScript::Event::Kind::Press;
    key.key = 'a';
    const std::vector<eng::InputScript::Event> events(100, key);
    long frame = 0;
    test::LogCapture log;
    // Stops at the first frame the recorder refuses; the bound of 100000 ends the loop if it never
    // does.
    for (; frame < 100000 && !recorder.failed(); ++frame)
        recorder.frame(frame, events, 0.02f);
    EXPECT_FALSE(recorder.finish());
    // The limit is the one loading applies, so a record can always be read back by size.
    EXPECT_LE(fs::file_size(path), eng::kMaxScriptBytes);
    eng::InputScript replay;
    ASSERT_TRUE(replay.load(path.string(), error)) << error;
    // Not being cut short means that the end line is there, so the recorder has to keep room for
    // it while it writes frames.
    EXPECT_FALSE(replay.cut_short());
    // The loop counts once more after the refused frame. If frame 7 were refused, frame would end
    // at 8, with frames 0 to 6 written: 7 of them, and 1 + 700 events.
    EXPECT_EQ(replay.frames(), frame - 1) << "ends before the frame that did not fit";
    EXPECT_EQ(replay.events().size(), 1 + 100u * static_cast<size_t>(frame - 1))
        << "the first screen line and every frame's keys";
    EXPECT_TRUE(log.contains("16 MiB")) << log.lines().at(0);
}

TEST_F(InputScriptFiles, AFileAtTheLimitIsRead) {
    const fs::path path = dir / "full.input";
    {
        // The inner block closes the stream, so that all bytes are on disk before the size is
        // checked.
        std::ofstream out(path);
        out << "7 key a\n";
        // "7 key a" and its line end take 8 bytes, and empty lines fill the rest up to exactly the
        // limit: the largest size allowed, where the test above goes one byte over.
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
    // begin_frame comes before apply in each round, so that the touches read afterwards are those
    // of this frame. The loop runs one frame past the pause to see the canceled touch disappear.
    for (long frame = 0; frame < 6; ++frame) {
        world.input().begin_frame();
        script.apply(frame, world);
        std::string s;
        // Each touch becomes "finger:phase:dx,dy " and a frame without touches an empty string, so
        // one comparison covers every frame and also catches a touch too many.
        for (const eng::Touch& t : world.input().touches())
            s += std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) +
                 ":" + std::to_string(static_cast<int>(t.deltaPosition.x)) + "," +
                 std::to_string(static_cast<int>(t.deltaPosition.y)) + " ";
        seen.push_back(s);
    }
    using P = eng::TouchPhase;
    // Builds the same text for an expected touch; the two formats must change together.
    auto code = [](int finger, P phase, int dx = 0, int dy = 0) {
        return std::to_string(finger) + ":" + std::to_string(static_cast<int>(phase)) + ":" +
               std::to_string(dx) + "," + std::to_string(dy) + " ";
    };
    // Frame 1 has no line of its own: it shows the release that frame 0 held back, so that game
    // code sees both phases. On frame 3 the finger goes from 0,0 by 5,0 to 9,4, and the movement
    // shown is the sum, 9,4.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        code(0, P::Began),
                        code(0, P::Ended),  // the release shows a frame after the press
                        code(1, P::Began),
                        code(1, P::Moved, 9, 4),  // two moves add up
                        code(1, P::Canceled),     // a pause lets go of held fingers
                        "",
                    }));
}

TEST(InputScriptKeys, PressedKeysStayDownUntilReleasedAndTheScreenFollowsItsLine) {
    eng::World world;
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("0 press mouse1\n0 screen 1920 1080\n2 release mouse1\n3 key x\n",
                             "s.input", error))
        << error;
    std::vector<std::string> seen;
    for (long frame = 0; frame < 5; ++frame) {
        world.input().begin_frame();
        script.apply(frame, world);
        const eng::InputState& in = world.input();
        // One letter for each state: v for mouse1 going down, h for held, ^ for going up, x and X
        // for the x key going down and up.
        seen.push_back(std::string(in.key_down(eng::keys::Mouse1) ? "v" : "") +
                       (in.key_held(eng::keys::Mouse1) ? "h" : "") +
                       (in.key_up(eng::keys::Mouse1) ? "^" : "") + (in.key_down('x') ? "x" : "") +
                       (in.key_up('x') ? "X" : ""));
    }
    // mouse1 goes down and is held on frame 0, stays held on frame 1 with no line for it, and on
    // the frame of its release is up and no longer held. A key line needs no release: x goes down
    // on frame 3 and up by itself on frame 4.
    EXPECT_EQ(seen, (std::vector<std::string>{"vh", "h", "^", "x", "X"}));
    // Set on frame 0 and read after the last frame: the size stays until another screen line
    // changes it.
    EXPECT_EQ(world.input().screen_width, 1920);
    EXPECT_EQ(world.input().screen_height, 1080);
}

}  // namespace
