// The Blue Marble stage played headless: twenty launches over a minute leave the registry
// exact and the HUD showing what a player would read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "engine/input/script.h"
#include "engine/runtime/dump.h"
#include "tests/support/headless_engine.h"

namespace {

const std::string kScript = test::content_root() + "/scripts/launch_twenty.txt";
constexpr long kFrames = 3600;

// Every registered body is alive and inside the play area; every live identity is registered.
void expect_registry_exact(eng::World& world, const Debris_Manager_CS& registry, long frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    for (const auto* list : {&registry.satellites(), &registry.debris()}) {
        for (const eng::Ref<Debris_ID_CS>& ref : *list) {
            const Debris_ID_CS* id = ref.get();
            ASSERT_NE(id, nullptr) << "a registered body is gone";
            const eng::Vec3 p = id->Body_Transform->position();
            EXPECT_LE(glm::dot(p, p), registry.Limit_Sqr_Distance) << id->Name << " is outside";
        }
    }
    int satellites = 0, debris = 0;
    for (const Debris_ID_CS* id : world.find_components<Debris_ID_CS>())
        (id->is_satellite() ? satellites : debris)++;
    EXPECT_EQ(registry.satellite_count(), satellites);
    EXPECT_EQ(registry.debris_count(), debris);
}

TEST(BlueMarble, TwentyLaunchesKeepTheRegistryExactAndTheHudReadable) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.load(kScript, error)) << error;
    ASSERT_EQ(input.events().size(), 20u);
    for (long frame = 0; frame < kFrames; ++frame) {
        world.input().begin_frame();
        input.apply(frame, world);
        headless.engine().frame(1.0f / 60.0f);
        if (frame % 300 == 299)
            expect_registry_exact(world, *Debris_Manager_CS::Instance, frame);
    }
    const Debris_Manager_CS& registry = *Debris_Manager_CS::Instance;
    EXPECT_GT(registry.satellite_count(), 0);

    const eng::Json texts = eng::make_dump(world)["texts"];
    auto text = [&](const char* path) { return texts.value(path, std::string("(missing)")); };
    EXPECT_EQ(text("HUD/Count_Text"),
              fmt::format("Satellite = {:03d} : Debris = {:03d}", registry.satellite_count(),
                          registry.debris_count()));
    EXPECT_EQ(text("HUD/Limit_Text"), "Limit = 200");
    EXPECT_TRUE(std::regex_match(text("HUD/Name_Text"), std::regex("(Sat\\.|Probe) #0039")))
        << "forty craft from twenty presses at two sites; the newest is named";
    EXPECT_EQ(text("HUD/Planet_Name_Text"), "Blue Marble");
    EXPECT_TRUE(
        std::regex_match(text("HUD/Closest_Text"), std::regex("Closest = (Blue Marble|Moon)")));
    EXPECT_TRUE(std::regex_match(text("HUD/Surface_Text"), std::regex("To surface = \\d+\\.\\d")));
    EXPECT_TRUE(std::regex_match(text("HUD/Speed_Text"), std::regex("Speed = \\d+\\.\\d")));
    EXPECT_TRUE(
        std::regex_match(text("HUD/Boost_Text"), std::regex("Boost Time = [2-5]\\.\\d\\d")));

    const std::string log = text("HUD/Log_Panel/Log_Text");
    std::vector<std::string> lines;
    for (size_t at = 0, next; at <= log.size(); at = next + 1) {
        next = std::min(log.find('\n', at), log.size());
        lines.push_back(log.substr(at, next - at));
    }
    EXPECT_EQ(lines.size(), 10u) << log;
    const std::regex line(
        "(Sat\\.|Probe) #\\d{4} (Launcehd\\.|Out of area\\.|Crashed on the (Blue Marble|Moon)\\.|"
        "Collided with (((Sat\\.|Probe) #\\d{4})|Debris|Rocket Stage)\\.)");
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << "'" << l << "'";
}

TEST(BlueMarble, TheExecutableLeavesTheSameTextsInItsDump) {
    namespace fs = std::filesystem;
    const fs::path dump = fs::temp_directory_path() / "orbit_blue_marble_dump.json";
    const std::string command =
        std::string(ORBIT_SANDBOX_EXE) + " --headless --scene blue_marble --input " + kScript +
        " --frames " + std::to_string(kFrames) + " --dump " + dump.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dump);
    const eng::Json d = eng::Json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    fs::remove(dump);

    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.load(kScript, error)) << error;
    for (long frame = 0; frame < kFrames; ++frame) {
        headless.world().input().begin_frame();
        input.apply(frame, headless.world());
        headless.engine().frame(1.0f / 60.0f);
    }
    EXPECT_EQ(d["scene"], "blue_marble");
    EXPECT_EQ(d["texts"], eng::make_dump(headless.world())["texts"])
        << "the run repeats exactly in and out of the test";
}

}  // namespace
