// The predicted path on the shipped stages, played as a player would with the path on: every
// ring it shows comes true within three frames (unless another body ends the craft first: the
// path leaves other craft, rocks and pieces out), and a crash of the craft it follows was
// foretold, however softly the craft came down. The state dump of a scripted run carries the path
// while it is on and nothing of it while it is off, and the world is the same either way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/input/script.h"
#include "engine/io/registry.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// How each craft ended: the frame of its first contact, and on which planet (none when
// another body ended it).
struct Fate {
    int frame = -1;
    std::string planet;
};

// Reads the event log's new lines after each frame: who crashed on which planet, and who
// ended otherwise (collided, or left the play area).
struct Fate_Reader {
    size_t seen = 0;
    void read(const std::string& log, int frame, std::map<std::string, Fate>& fates) {
        std::vector<std::string> lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        for (; seen < lines.size(); ++seen) {
            const std::string& line = lines[seen];
            std::string craft;
            Fate fate{frame, ""};
            if (const size_t at = line.find(" Crashed on the "); at != std::string::npos) {
                craft = line.substr(0, at);
                fate.planet = line.substr(at + 16, line.size() - at - 17);
            } else if (const size_t with = line.find(" Collided with ");
                       with != std::string::npos) {
                craft = line.substr(0, with);
            } else if (line.ends_with(" Out of area.")) {
                craft = line.substr(0, line.size() - 13);
            }
            if (!craft.empty() && !fates.contains(craft))
                fates[craft] = fate;
        }
    }
};

// What the path showed after one frame.
struct Shown {
    std::string craft;
    std::string planet;     // the ring's, or empty
    int contactFrame = -1;  // the frame whose step the path finds the contact in
    bool tumbles = false;   // the path ended where a tumbling craft would meet a planet
};

struct Played_Run {
    const char* scene;
    const char* script;  // below content/scripts
    int frames;
    bool rings;  // the followed craft meets a planet during the run
};

void PrintTo(const Played_Run& run, std::ostream* os) {
    *os << run.scene;
}

const Played_Run kRuns[] = {
    {"blue_marble", "launch_twenty.txt", 3600, false},
    {"twin_worlds", "twin_worlds_minute.txt", 5400, true},
    {"moon_harbor", "moon_harbor_minute.txt", 5400, true},
    {"rock_belt", "rock_belt_minute.txt", 5400, true},
};

class PathOnStages : public ::testing::TestWithParam<Played_Run> {};

TEST_P(PathOnStages, EveryRingComesTrueAndEveryCrashWasForetold) {
    const Played_Run& run = GetParam();
    test::HeadlessEngine headless(1);
    headless.load(run.scene);
    General_Settings_CS::Show_Predicted_Path = true;
    eng::World& world = headless.world();
    auto* prediction = world.find_components<Path_Prediction_CS>().front();
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.load(test::content_root() + "/scripts/" + run.script, error)) << error;

    // The panel keeps its newest ten lines; here it keeps them all.
    test::set_field(*UI_Log_Control_CS::Instance, "maxLogNum", "100000");
    std::map<std::string, Fate> fates;
    Fate_Reader reader;
    std::vector<Shown> shown;
    int frame = 0;
    for (; frame < run.frames; ++frame) {
        headless.play(input, 1);
        reader.read(UI_Log_Control_CS::Instance->logText->text, frame, fates);
        Shown now;
        const eng::Json path = Path_Prediction_CS::Dump(world);
        if (path.is_object()) {
            now.craft = path["craft"];
            if (!path["impact"].is_null()) {
                now.planet = path["impact"];
                now.contactFrame = frame + prediction->path().steps() + 1;
                EXPECT_NEAR(path["impact_in_s"].get<float>(),
                            static_cast<float>(now.contactFrame - frame) / 60.0f, 1e-3f);
            }
            now.tumbles = prediction->path().end == Predicted_Path::End::Tumbles;
        }
        shown.push_back(now);
    }

    int rings = 0, trueRings = 0, excused = 0, foretold = 0;
    for (size_t f = 0; f < shown.size(); ++f) {
        const Shown& s = shown[f];
        if (s.planet.empty() || s.contactFrame + 3 >= frame)
            continue;
        ++rings;
        const Fate fate = fates.contains(s.craft) ? fates.at(s.craft) : Fate{};
        if (fate.frame >= 0 && fate.planet.empty() && fate.frame < s.contactFrame + 3) {
            ++excused;  // another body ended it first
            continue;
        }
        const bool cameTrue = fate.planet == s.planet && std::abs(fate.frame - s.contactFrame) <= 3;
        trueRings += cameTrue;
        EXPECT_TRUE(cameTrue) << "frame " << f << ": a ring on " << s.planet << " for " << s.craft
                              << " in frame " << s.contactFrame << "; it ended in frame "
                              << fate.frame << (fate.planet.empty() ? "" : " on " + fate.planet);
    }
    // A crash of the craft the path followed, in the frame before it: foretold by a ring
    // that came true, or the path could not be sure (the craft tumbled).
    int unsure = 0;
    for (const auto& [craft, fate] : fates) {
        if (fate.planet.empty() || fate.frame < 1 || shown[fate.frame - 1].craft != craft)
            continue;
        const Shown& before = shown[fate.frame - 1];
        if (before.tumbles) {
            ++unsure;
            continue;
        }
        if (before.planet.empty()) {
            ADD_FAILURE() << craft << " crashed on " << fate.planet << " in frame " << fate.frame
                          << " with no ring the frame before";
            continue;
        }
        ++foretold;
        EXPECT_EQ(before.planet, fate.planet) << craft << " crashed in frame " << fate.frame;
        EXPECT_LE(std::abs(before.contactFrame - fate.frame), 3) << craft;
    }
    std::cout << run.scene << ": " << rings << " frames with a ring, " << trueRings
              << " came true, " << excused << " ended first by another body; crashes of the "
              << "followed craft: " << foretold << " foretold, " << unsure << " unsure\n";
    if (run.rings) {
        EXPECT_GT(rings, 0) << "the run shows rings";
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, PathOnStages, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<Played_Run>& info) {
                             return std::string(info.param.scene);
                         });

// Runs the game headless on `scene` with a script; the dump it wrote.
eng::Json dump_of(const std::string& scene, const std::string& script, int frames) {
    const fs::path folder = fs::temp_directory_path();
    const fs::path input = folder / (scene + "_path_script.txt");
    const fs::path dump = folder / (scene + "_path_dump.json");
    std::ofstream(input) << script;
    const std::string command = std::string(ORBIT_SANDBOX_EXE) + " --headless --seed 3 --scene " +
                                scene + " --frames " + std::to_string(frames) + " --input " +
                                input.string() + " --dump " + dump.string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dump);
    return eng::Json::parse(in, nullptr, false);
}

// A scripted run with the path toggled on carries the path of the selected craft in its dump,
// one toggled off again carries none, and the world is the same in all three.
TEST(PathInTheDump, AScriptedRunOnEveryStageCarriesThePathWhileItIsOn) {
    const std::string launches =
        "5 tap Random_On_Button\n30 tap Launch_Button\n330 tap Launch_Button\n";
    for (const char* scene : {"blue_marble", "twin_worlds", "moon_harbor", "rock_belt"}) {
        SCOPED_TRACE(scene);
        const eng::Json off = dump_of(scene, launches, 420);
        const eng::Json on = dump_of(scene, launches + "10 tap Path_Toggle\n", 420);
        const eng::Json onOff =
            dump_of(scene, launches + "10 tap Path_Toggle\n200 tap Path_Toggle\n", 420);
        ASSERT_TRUE(off.is_object() && on.is_object() && onOff.is_object());
        EXPECT_FALSE(off.contains("path"));
        EXPECT_FALSE(onOff.contains("path"));
        EXPECT_EQ(on["objects"], off["objects"]) << "the path moves nothing";
        EXPECT_EQ(onOff["objects"], off["objects"]);

        ASSERT_TRUE(on.contains("path"));
        const eng::Json& path = on["path"];
        EXPECT_EQ(path["craft"], on["texts"]["HUD/Name_Text"]) << "the selected craft's path";
        ASSERT_TRUE(path["seconds"].is_number());
        const float seconds = path["seconds"];
        EXPECT_GT(seconds, 0.0f);
        EXPECT_LE(seconds, 30.0f + 1e-3f) << "no more than its 30 s ahead";
        ASSERT_TRUE(path["end"].is_array());
        ASSERT_EQ(path["end"].size(), 3u);
        for (const eng::Json& v : path["end"])
            EXPECT_TRUE(v.is_number() && std::isfinite(v.get<float>()));
        if (path["impact"].is_null()) {
            EXPECT_TRUE(path["impact_in_s"].is_null());
        } else {
            EXPECT_TRUE(path["impact"].is_string());
            const float in = path["impact_in_s"];
            EXPECT_NEAR(in, seconds + 1.0f / 60.0f, 1e-3f) << "the step after the path's last";
        }
    }
}

}  // namespace
