// Play after a rewind: what the player does from the landing frame on happens as it would have
// in a run that never rewound (the same input up to the landing frame, then the input after the
// rewind moved back by what the rewind took back). A launch after a rewind to before the
// stage's first launch (it froze the game), a tap in the very frame after the rewind, and a
// click that waited while the rewind played (a window's) all count.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Scripts/Debris_ID_CS.h"
#include "engine/core/input_state.h"
#include "engine/core/stage_memory.h"
#include "engine/input/script.h"
#include "engine/input/tap_locator.h"
#include "engine/runtime/stage_history.h"
#include "tests/support/headless_engine.h"
#include "tests/support/same_state.h"

namespace {

constexpr uint64_t kSeed = 11;

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Plays Blue Marble headless in a process of its own for `frames` frames of the script and
// reads its dump; a run that does not end within a minute is killed and fails.
eng::Json play(const std::string& text, long frames) {
    static int run = 0;
    const fs::path folder = fs::temp_directory_path();
    const fs::path script = folder / ("play_on_" + std::to_string(++run) + ".txt");
    const fs::path dump = folder / ("play_on_" + std::to_string(run) + ".json");
    const fs::path out = folder / "play_on.log";
    std::ofstream(script) << text;
    const std::string command = "timeout -s KILL 60 " + std::string(ORBIT_SANDBOX_EXE) +
                                " --headless --scene blue_marble --seed " + std::to_string(kSeed) +
                                " --frames " + std::to_string(frames) + " --input " +
                                script.string() + " --dump " + dump.string() + " >" + out.string() +
                                " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the run did not end by itself:\n"
                                               << read_text(out.string());
    std::ifstream in(dump);
    return eng::Json::parse(in, nullptr, false);
}

TEST(RewindPlayOn, InputAfterTheLandingActsAsInARunThatNeverRewound) {
    struct Case {
        std::string name;
        std::string rewound;  // the script with the rewind
        long frames;
        std::string straight;  // the same play without it
        long straightFrames;
    };
    // A rewind in frame F goes back ten seconds from F + 1 frames: to F + 1 - 600. The input
    // after it is 600 frames later in the script than in the run that never rewound.
    const Case cases[] = {
        // The first launch after the first snapshot (240), rewound to before it: the launch
        // after the rewind is the first use of what that launch made (it froze the game).
        {"a launch after a rewind to before the first launch",
         "300 tap Launch_Button\n960 tap Rewind_Button\n1000 tap Launch_Button\n", 1100,
         "300 tap Launch_Button\n400 tap Launch_Button\n", 500},
        {"a tap in the frame after the rewind",
         "300 tap Launch_Button\n600 tap Launch_Button\n1699 key r\n1700 tap Launch_Button\n", 1760,
         "300 tap Launch_Button\n600 tap Launch_Button\n1100 tap Launch_Button\n", 1160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Json rewound = play(c.rewound, c.frames);
        ASSERT_FALSE(rewound.is_discarded());
        EXPECT_EQ(rewound["frame"], c.straightFrames);
        test::expect_same_state(play(c.straight, c.straightFrames), rewound, c.name);
    }
}

// A window's input is begun and filled in one go (its events pumped): a click on the launch
// button that waited in the window's queue while the rewind played arrives in the frame after
// it, as the mouse's finger going down, and counts.
TEST(RewindPlayOn, AClickThatWaitedWhileTheRewindPlayedCounts) {
    auto play_with_clicks = [](bool rewind) {
        test::HeadlessEngine headless(kSeed);
        headless.load("blue_marble");
        eng::FrameRunner& runner = headless.runner();
        auto* locator = headless.world().service<eng::TapLocator>();
        eng::Vec2 button;
        EXPECT_TRUE(locator && locator->locate_control(headless.world(), "Launch_Button", button));
        const long rewindAt = 1200;
        const long clickAt = rewind ? rewindAt + 1 : rewindAt + 1 - 600;
        constexpr int kMouse = 500;
        long frame = 0;
        // As a window's input does it: each event into the input and noted in the journal.
        using Kind = eng::InputScript::Event::Kind;
        auto event = [](eng::World& w, Kind kind, int finger, eng::Vec2 at, int key) {
            eng::InputState& in = w.input();
            if (kind == Kind::Down)
                in.touch_down(finger, at);
            else if (kind == Kind::Up)
                in.touch_up(finger);
            else if (kind == Kind::Press)
                in.press_key(key);
            else
                in.release_key(key);
            if (auto* journal = w.service<eng::InputJournal>()) {
                eng::InputScript::Event e;
                e.kind = kind;
                e.finger = finger;
                e.position = at;
                e.key = key;
                journal->add(e);
            }
        };
        runner.set_input_source([&](eng::World& w) {
            w.input().begin_frame();
            if (frame == 300 || frame == clickAt)
                event(w, Kind::Down, kMouse, button, 0);
            if (frame == 301 || frame == clickAt + 1)
                event(w, Kind::Up, kMouse, button, 0);
            if (rewind && frame == rewindAt)
                event(w, Kind::Press, 0, button, 'r');
            if (rewind && frame == rewindAt + 1)
                event(w, Kind::Release, 0, button, 'r');
            ++frame;
        });
        const long frames = rewind ? rewindAt + 60 : rewindAt + 60 - 600;
        for (long i = 0; i < frames; ++i)
            runner.step();
        return std::make_pair(headless.engine().dump(),
                              headless.world().find_components<Debris_ID_CS>().size());
    };
    const auto [straight, straightCraft] = play_with_clicks(false);
    const auto [rewound, rewoundCraft] = play_with_clicks(true);
    EXPECT_GE(straightCraft, 2u) << "both clicks launched";
    EXPECT_EQ(rewoundCraft, straightCraft);
    test::expect_same_state(straight, rewound, "a click that waited");
}

// Rewinds one after another, five minutes into a stage: each lands ten seconds before the
// last, and each starts from a snapshot a little before where it lands (the snapshots after
// the first landing are gone, the older ones were kept for this), never from near the start.
// The stage they leave is the stage a run stopped at the last landing has.
TEST(RewindPlayOn, RewindsInARowStartNearWhereTheyLand) {
    if (!eng::stage_memory::reserve())
        GTEST_SKIP() << "no stage memory in this build: a rewind plays the stage from its start";
    constexpr long kPlayed = 5 * 60 * 60 + 100;
    std::string text;
    for (long frame = 100; frame < kPlayed; frame += 180)
        text += std::to_string(frame) + " tap Launch_Button\n";
    auto parsed = [&] {
        eng::InputScript script;
        std::string error;
        EXPECT_TRUE(script.parse(text, "launches", error)) << error;
        return script;
    };
    long landed = 0;
    eng::Json rewound;
    {
        test::HeadlessEngine headless(kSeed);
        headless.load("blue_marble");
        eng::InputScript script = parsed();
        headless.play(script, kPlayed);
        eng::StageHistory& history = headless.engine().stage_history();
        const std::vector<long> kept = history.snapshot_frames();
        ASSERT_FALSE(kept.empty());
        EXPECT_LE(kept.size(), 8u);
        EXPECT_GT(kept.back(), kPlayed - 300) << "the newest is at most an interval old";
        // Within the last minute (and ten seconds before it) they lie at most 600 apart.
        for (size_t i = 1; i < kept.size(); ++i) {
            if (kept[i] > kPlayed - 4200) {
                EXPECT_LE(kept[i] - kept[i - 1], 600) << "after " << kept[i - 1];
            }
        }
        EXPECT_LE(kept.front(), kPlayed - 4200) << "one lies before the last minute";
        for (int rewind = 1; rewind <= 5; ++rewind) {
            SCOPED_TRACE("rewind " + std::to_string(rewind));
            const double now = static_cast<double>(headless.world().time().time());
            const long target = history.frame_at_time(now - 10.0);
            ASSERT_TRUE(history.replay_to(target));
            headless.frames(1);  // played at the end of this frame
            EXPECT_LE(target - history.replay_started_at(), 600);
            EXPECT_GT(history.replay_started_at(), 0);
            EXPECT_EQ(history.frames(), target);
            landed = target;
        }
        rewound = headless.engine().dump();
    }
    test::HeadlessEngine straight(kSeed);
    straight.load("blue_marble");
    eng::InputScript script = parsed();
    straight.play(script, static_cast<int>(landed));
    test::expect_same_state(straight.engine().dump(), rewound, "five rewinds in a row");
}

// Past their count or their bytes, snapshots thin out: the newest stays, and a rewind still
// lands on the stage as it was.
TEST(RewindPlayOn, SnapshotsStayWithinTheirCountAndBytes) {
    if (!eng::stage_memory::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    struct Case {
        const char* name;
        size_t kept;
        double copies;  // the byte budget, in copies of the stage
    };
    const Case cases[] = {
        {"count", 3, 100.0}, {"bytes", 100, 2.5}, {"less than one copy", 100, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::HeadlessEngine headless(kSeed);
        headless.load("blue_marble");
        eng::StageHistory& history = headless.engine().stage_history();
        headless.frames(300);
        ASSERT_EQ(history.snapshots(), 1u);
        const size_t copy = history.snapshot_bytes();
        history.set_snapshots(300, c.kept,
                              static_cast<size_t>(c.copies * static_cast<double>(copy)));
        headless.frames(6000 - 300);
        EXPECT_LE(history.snapshots(), c.kept);
        EXPECT_LE(history.snapshots(), std::max<size_t>(1, static_cast<size_t>(c.copies)));
        ASSERT_FALSE(history.snapshot_frames().empty());
        EXPECT_EQ(history.snapshot_frames().back(), 6000) << "the newest stays";
    }
}

}  // namespace
