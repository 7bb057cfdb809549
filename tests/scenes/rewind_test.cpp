// Rewind: the stage is put back as its newest snapshot before ten seconds of simulation time ago
// holds it (or played again from its start) and played up to that moment, and the state it
// reaches is the state a run stopped at that frame has: the same objects and the same texts. Also
// while the game is paused (the key, the HUD being hidden behind the menu), twice in a row, and
// before ten seconds have passed (back to the start); played in slices, and stopped by a signal.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/stage_memory.h"
#include "engine/input/script.h"
#include "engine/runtime/runner.h"
#include "engine/runtime/stage_history.h"
#include "tests/support/headless_engine.h"
#include "tests/support/same_state.h"

namespace {

constexpr uint64_t kSeed = 11;

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

// Launches every three seconds from the shipped script, plus the lines of the case.
std::string script_with(const std::string& lines) {
    return read_text(test::content_root() + "/scripts/launch_twenty.txt") + lines;
}

// Plays Blue Marble headless in a process of its own for `frames` frames with the script, and
// reads its dump. (A process of its own: a stage's objects take their handle slots from what
// the process freed before, and the order of contacts within a step follows those slots, so
// two stages compared must start in the same kind of process.)
eng::Json play(const std::string& text, long frames) {
    static int run = 0;
    const fs::path folder = fs::temp_directory_path();
    const fs::path script = folder / ("rewind_" + std::to_string(++run) + ".txt");
    const fs::path dump = folder / ("rewind_" + std::to_string(run) + ".json");
    std::ofstream(script) << text;
    const std::string command = std::string(ORBIT_SANDBOX_EXE) +
                                " --headless --scene blue_marble --seed " + std::to_string(kSeed) +
                                " --frames " + std::to_string(frames) + " --input " +
                                script.string() + " --dump " + dump.string() + " >" +
                                (folder / "rewind.log").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << read_text((folder / "rewind.log").string());
    std::ifstream in(dump);
    return eng::Json::parse(in, nullptr, false);
}

TEST(Rewind, TheRewoundStageIsTheStageStoppedThen) {
    struct Case {
        std::string name;
        std::string lines;  // added to the launch script
        long frames;        // frames played; the last rewind is done by then
        long stopped;       // the frame it goes back to
    };
    // At 60 frames a second, a rewind clicked in frame F (a tap's up, one frame after its
    // down) goes back from F + 1 frames to F + 1 - 600.
    const Case cases[] = {
        {"one rewind", "1500 tap Rewind_Button\n", 1502, 902},
        // The second goes ten seconds back from 912 frames: to 312.
        {"twice in a row", "1500 tap Rewind_Button\n1510 tap Rewind_Button\n", 1512, 312},
        {"before ten seconds", "300 tap Rewind_Button\n", 302, 0},
        // The menu pauses the game and hides the HUD; the key still rewinds, from the moment the
        // game stopped (the menu opened in frame 1401).
        {"while paused", "1400 tap Menu_Button\n1500 key r\n", 1501, 1402 - 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Json rewound = play(script_with(c.lines), c.frames);
        ASSERT_FALSE(rewound.is_discarded());
        EXPECT_EQ(rewound["frame"], c.stopped);
        test::expect_same_state(play(script_with(c.lines), c.stopped), rewound, c.name);
    }
}

TEST(Rewind, PlayGoesOnFromTheRewoundState) {
    // Ten seconds back, then ten more seconds of play (the launches of those seconds happen
    // again) and back again: the second rewind lands where the first did.
    const eng::Json twice =
        play(script_with("1500 tap Rewind_Button\n2100 tap Rewind_Button\n"), 2102);
    const eng::Json once = play(script_with("1500 tap Rewind_Button\n"), 1502);
    test::expect_same_state(once, twice, "a rewind after ten seconds of play after a rewind");
}

TEST(Rewind, StartsFromTheNewestSnapshotAtOrBeforeItsFrame) {
    if (!eng::stage_memory::reserve())
        GTEST_SKIP() << "no stage memory in this build: a rewind plays the stage from its start";
    const std::string text = script_with("");
    auto parsed = [&] {
        eng::InputScript script;
        std::string error;
        EXPECT_TRUE(script.parse(text, "launches", error)) << error;
        return script;
    };
    eng::Json rewound, stopped;
    {
        test::HeadlessEngine headless(kSeed);
        headless.load("blue_marble");
        eng::InputScript script = parsed();
        headless.play(script, 1000);
        eng::StageHistory& history = headless.engine().stage_history();
        // One every 300 frames, kept at most 600 apart: the one at 300 goes once there is one
        // at 600 (a rewind to before 600 plays at most 600 frames from the start).
        EXPECT_EQ(history.snapshot_frames(), (std::vector<long>{600, 900}));
        ASSERT_TRUE(history.replay_to(700));
        headless.frames(1);  // the replay is played at the end of this frame
        EXPECT_EQ(history.replay_started_at(), 600);
        EXPECT_EQ(history.snapshots(), 1u) << "those after the frame are of a future gone";
        rewound = headless.engine().dump();
    }
    {
        test::HeadlessEngine headless(kSeed);
        headless.load("blue_marble");
        eng::InputScript script = parsed();
        headless.play(script, 700);
        stopped = headless.engine().dump();
    }
    test::expect_same_state(stopped, rewound, "rewound from a snapshot");
}

// A replay played a slice at a time (a browser's frame loop gets the thread back between
// slices) lands on the stage one played whole does, and the input that follows waits for it:
// the runner's frames, and so the script's, stand still while the slices play.
TEST(Rewind, AReplayInSlicesLandsWhereOnePlayedWholeDoes) {
    // A tap of the launch button in the first frame after the rewind, and play after it.
    const std::string text = script_with("1001 tap Launch_Button\n");
    struct Case {
        const char* name;
        long target;
    };
    const Case cases[] = {{"from a snapshot", 700}, {"from the stage's start", 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rewound = [&](bool inSlices, long* slices) {
            test::HeadlessEngine headless(kSeed);
            headless.load("blue_marble");
            eng::InputScript script;
            std::string error;
            EXPECT_TRUE(script.parse(text, "launches", error)) << error;
            headless.play(script, 1000);
            eng::FrameRunner& runner = headless.runner();
            eng::StageHistory& history = headless.engine().stage_history();
            runner.set_script(&script);
            runner.set_replay_in_slices(inSlices);
            runner.set_replay_slice(std::chrono::microseconds(0));  // one frame a slice
            runner.begin_run(60);
            EXPECT_TRUE(history.replay_to(c.target));
            EXPECT_TRUE(runner.run_frame());  // frame 1000 asks for it, and its first slice
            *slices = 1;
            while (runner.replaying()) {
                EXPECT_EQ(runner.frame(), 1001) << "no frame of play between slices";
                EXPECT_TRUE(runner.run_frame());
                ++*slices;
            }
            EXPECT_EQ(history.frames(), c.target);
            while (runner.run_frame()) {
            }
            EXPECT_EQ(runner.frame(), 1060);
            return headless.engine().dump();
        };
        long whole = 0, sliced = 0;
        const eng::Json once = rewound(false, &whole);
        const eng::Json spread = rewound(true, &sliced);
        const long from = c.target == 700 && eng::stage_memory::reserve() ? 600 : 0;
        EXPECT_EQ(whole, 1) << "played whole in the frame that asked for it";
        EXPECT_EQ(sliced, c.target - from) << "a frame a slice";
        test::expect_same_state(once, spread, c.name);
    }
}

// A stop signal during a replay ends it at the end of the replayed frame in play: the stage
// lands there, with its record up to that frame, and the run ends.
TEST(Rewind, AStopSignalEndsAReplayAtTheFrameItReached) {
    test::HeadlessEngine headless(kSeed);
    headless.load("blue_marble");
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse(script_with(""), "launches", error)) << error;
    headless.play(script, 1000);
    eng::FrameRunner& runner = headless.runner();
    eng::StageHistory& history = headless.engine().stage_history();
    // The signal arrives as the replay begins, before its first frame.
    runner.set_replay_hooks(
        [](bool quiet) {
            if (quiet)
                eng::set_stop_signal(SIGTERM);
        },
        {});
    ASSERT_TRUE(history.replay_to(500));  // from the stage's start
    runner.begin_run(-1);
    EXPECT_FALSE(runner.run_frame()) << "the run ends with the replay";
    eng::set_stop_signal(0);
    EXPECT_FALSE(runner.replaying());
    EXPECT_FALSE(history.replaying());
    EXPECT_EQ(history.frames(), history.replay_started_at() + 1) << "one frame played again";
    EXPECT_EQ(headless.world().time().frame_count(), static_cast<uint64_t>(history.frames()));
}

TEST(Rewind, AStageThatKeepsNoInputCannotBeRewound) {
    test::HeadlessEngine headless(kSeed);
    headless.load("sandbox");
    headless.frames(10);
    eng::StageHistory& history = headless.engine().stage_history();
    EXPECT_FALSE(history.keeping());
    EXPECT_EQ(history.frames(), 0);
    test::LogCapture log;
    EXPECT_FALSE(history.replay_to(0));
    EXPECT_TRUE(log.contains("cannot be played again"));
    headless.frames(1);
    EXPECT_EQ(headless.world().time().frame_count(), 11u) << "nothing was replayed";
}

}  // namespace
