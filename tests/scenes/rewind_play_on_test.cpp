// Play after a rewind: what the player does from the landing frame on happens as it would have
// in a run that never rewound (the same input up to the landing frame, then the input after the
// rewind moved back by what the rewind took back). A launch after a rewind to before the
// stage's first launch counts (it froze the game).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/input/script.h"
#include "engine/runtime/stage_history.h"
#include "tests/support/headless_engine.h"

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

void expect_same_state(const eng::Json& expected, const eng::Json& got, const std::string& what) {
    ASSERT_FALSE(expected.is_discarded() || got.is_discarded()) << what;
    EXPECT_EQ(expected["frame"], got["frame"]) << what << ": the stage's frame count";
    ASSERT_EQ(expected["objects"].size(), got["objects"].size()) << what;
    for (size_t i = 0; i < expected["objects"].size(); ++i)
        ASSERT_EQ(expected["objects"][i], got["objects"][i]) << what;
    EXPECT_EQ(expected["texts"], got["texts"]) << what;
    EXPECT_EQ(expected["time"], got["time"]) << what;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Json rewound = play(c.rewound, c.frames);
        ASSERT_FALSE(rewound.is_discarded());
        EXPECT_EQ(rewound["frame"], c.straightFrames);
        expect_same_state(play(c.straight, c.straightFrames), rewound, c.name);
    }
}

}  // namespace
