// Every stage played headless for its first minute and a half, as a player would start it:
// random mode off (the boost slider stays in its middle), a dozen presses of launch over the
// first minute. Each stage must show all it is made for: launches, collisions, crashes on a
// surface, losses beyond the play area, and craft still in orbit at the end.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/input/script.h"
#include "tests/support/headless_engine.h"

namespace {

struct Stage {
    const char* scene;
    const char* script;  // below content/scripts
    uint64_t seed;
    int launches;  // craft the script's presses make
};

void PrintTo(const Stage& stage, std::ostream* os) {
    *os << stage.scene;
}

// Each stage's own script of a dozen presses (two worlds or several moons fire on some).
const Stage kStages[] = {
    {"twin_worlds", "twin_worlds_minute.txt", 1, 32},
    {"moon_harbor", "moon_harbor_minute.txt", 1, 42},
    {"rock_belt", "rock_belt_minute.txt", 1, 24},
};

constexpr int kFrames = 90 * 60;       // a minute and a half at 60 frames a second
constexpr int kOrbitFrames = 20 * 60;  // a survivor has flown at least this long

// What the event log said over the whole run.
struct Tally {
    int launched = 0, collided = 0, crashed = 0, lost = 0;
    std::map<std::string, int> crashedOn;  // per planet

    explicit Tally(const std::string& log) {
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.ends_with(" Launcehd."))
                ++launched;
            else if (line.find(" Collided with ") != std::string::npos)
                ++collided;
            else if (line.ends_with(" Out of area."))
                ++lost;
            else if (const size_t at = line.find(" Crashed on the "); at != std::string::npos) {
                ++crashed;
                ++crashedOn[line.substr(at + 16, line.size() - at - 17)];
            }
        }
    }
};

class Stages : public ::testing::TestWithParam<Stage> {};

TEST_P(Stages, AMinuteAtMidBoostHasEveryOutcome) {
    const Stage& stage = GetParam();
    test::HeadlessEngine headless(stage.seed);
    headless.load(stage.scene);
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.load(test::content_root() + "/scripts/" + stage.script, error)) << error;
    // The panel keeps its newest ten lines; here it keeps them all, to count every event.
    ASSERT_TRUE(UI_Log_Control_CS::Instance);
    test::set_field(*UI_Log_Control_CS::Instance, "maxLogNum", "100000");

    // The frame in which each craft was first seen registered.
    std::map<std::string, int> firstSeen;
    for (int frame = 0; frame < kFrames; frame += 30) {
        headless.play(input, 30);
        for (const eng::Ref<Debris_ID_CS>& id : Debris_Manager_CS::Instance->satellites())
            firstSeen.emplace(id->Name, frame);
    }
    int inOrbit = 0;
    for (const eng::Ref<Debris_ID_CS>& id : Debris_Manager_CS::Instance->satellites())
        inOrbit += kFrames - firstSeen.at(id->Name) >= kOrbitFrames;

    const Tally tally(UI_Log_Control_CS::Instance->logText->text);
    std::string planets;
    for (const auto& [planet, n] : tally.crashedOn)
        planets += " " + planet + " " + std::to_string(n);
    std::cout << stage.scene << ": launched " << tally.launched << ", collided " << tally.collided
              << ", crashed " << tally.crashed << " (" << planets << " ), out of area "
              << tally.lost << ", in orbit at the end " << inOrbit << ", bodies "
              << Debris_Manager_CS::Instance->Debris_Count() << "\n";

    EXPECT_EQ(tally.launched, stage.launches);
    EXPECT_GE(tally.collided, 1) << "crossing traffic makes collisions";
    EXPECT_GE(tally.crashed, 1) << "some come down on a surface";
    EXPECT_GE(tally.lost, 1) << "some leave the play area";
    EXPECT_GE(inOrbit, 1) << "some stay up";
}

INSTANTIATE_TEST_SUITE_P(Shipped, Stages, ::testing::ValuesIn(kStages),
                         [](const ::testing::TestParamInfo<Stage>& info) {
                             return std::string(info.param.scene);
                         });

}  // namespace
