// The sandbox stage played headless: bodies move as the fields say, and runs repeat exactly.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Scripts/Planet_Gravity_CS.h"
#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "engine/runtime/dump.h"
#include "tests/support/headless_engine.h"

namespace {

// Null both when the object is missing and when it has no rigid body; the test asserts on all four
// results before it uses one.
eng::RigidBody* body(eng::World& world, const std::string& name) {
    eng::GameObject* o = world.find("Bodies/" + name);
    return o ? o->get_component<eng::RigidBody>() : nullptr;
}

Planet_Gravity_CS* planet(eng::World& world, const std::string& name) {
    return world.find("Planets/" + name)->get_component<Planet_Gravity_CS>();
}

TEST(Sandbox, BodiesMoveAsTheFieldsSay) {
    test::HeadlessEngine headless;
    headless.load("sandbox");
    eng::World& world = headless.world();
    eng::RigidBody* faller = body(world, "Faller");
    eng::RigidBody* orbiter = body(world, "Orbiter");
    eng::RigidBody* between = body(world, "Between");
    eng::RigidBody* drifter = body(world, "Drifter");
    ASSERT_TRUE(faller && orbiter && between && drifter);
    // Read before any frame runs, so the last check compares with the velocity the scene gave the
    // body.
    const eng::Vec3 drift = drifter->velocity();
    ASSERT_GT(glm::length(drift), 0.0f);

    // A first frame of one physics step. The body between the planets gets both pulls.
    headless.frames(1, 1.0f / 60.0f);
    const float step = world.time().fixed_step();
    ASSERT_EQ(step, 0.016666668f) << "the speed switch's step at full speed";
    // The pull is the square root of what Get_Gravity returns. It is taken where the body is after
    // the step, not where the step began; the tolerance below leaves room for that.
    const float towardAqua = std::sqrt(planet(world, "Aqua")->Get_Gravity(between->position()));
    const float towardEmber = std::sqrt(planet(world, "Ember")->Get_Gravity(between->position()));
    // Aqua pulls toward negative x and Ember toward positive x. From rest, one step gives the net
    // pull times the step: pulls of 3 and 5 would give 2 * 0.016666668, about 0.033.
    EXPECT_NEAR(between->velocity().x, (-towardAqua + towardEmber) * step, 1e-4f);

    // Both start beyond any radius expected here, so the first sample replaces them. The radius is
    // the distance from the world's origin.
    float minRadius = 1e9f, maxRadius = 0.0f;
    for (int i = 0; i < 600; ++i) {
        headless.frames(1);
        const float r = glm::length(orbiter->position());
        minRadius = std::min(minRadius, r);
        maxRadius = std::max(maxRadius, r);
        if (i == 60) {
            EXPECT_LT(faller->position().y, 79.0f) << "the faller drops toward Aqua";
        }
    }
    EXPECT_GT(minRadius, 55.0f) << "the orbiter stays on its circle";
    EXPECT_LT(maxRadius, 65.0f);
    EXPECT_GT(faller->position().y, 19.0f) << "the faller comes to rest on the surface, not inside";
    EXPECT_LT(faller->position().y, 23.0f);
    EXPECT_EQ(drifter->velocity(), drift) << "outside every field a body keeps its velocity";
}

// Each call makes a new engine, which resets the game's statics, so a run does not start from what
// the one before left in them. The whole dump is returned as text, so a difference in any printed
// digit shows.
std::string play(uint64_t seed, const std::string& script) {
    test::HeadlessEngine headless(seed);
    headless.load("sandbox");
    eng::InputScript input;
    std::string error;
    EXPECT_TRUE(input.parse(script, "script", error)) << error;
    headless.play(input, 300);
    return headless.engine().dump().dump();
}

TEST(Sandbox, SameSeedAndInputGiveAnIdenticalRun) {
    const std::string script = "10 down 0 100 100\n20 move 0 300 200\n30 up 0\n40 key a\n";
    const std::string first = play(7, script);
    EXPECT_EQ(first, play(7, script));
    // Two dumps without objects would be equal too; this shows that the compared text holds the
    // scene's bodies.
    EXPECT_NE(first.find("\"Bodies/Orbiter\""), std::string::npos);
}

// The executable itself: exit codes and what it leaves behind.
int run(const std::string& args, std::string* output = nullptr) {
    const std::string log = std::filesystem::temp_directory_path() / "orbit_runner_test.log";
    const std::string command = std::string(ORBIT_SANDBOX_EXE) + " " + args + " >" + log + " 2>&1";
    const int status = std::system(command.c_str());
    if (output) {
        std::ifstream in(log);
        output->assign(std::istreambuf_iterator<char>(in), {});
    }
    // std::system returns a wait status, not the exit code: an exit with 1 typically arrives as
    // 256, which this turns back into 1.
    return WEXITSTATUS(status);
}

TEST(Runner, HeadlessRunDumpsTheStateAndEscapeQuits) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "orbit_runner_dump";
    fs::create_directories(dir);
    std::ofstream(dir / "quit.txt") << "# leave early\n30 key escape\n";
    const std::string dump = (dir / "d.json").string();
    ASSERT_EQ(run("--headless --scene sandbox --frames 600 --input " + (dir / "quit.txt").string() +
                  " --dump " + dump),
              0);
    std::ifstream in(dump);
    // With exceptions off, a missing or broken dump parses to a discarded value, which fails the
    // test below instead of throwing.
    const eng::Json d = eng::Json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    // Frames count from 0 and frame 30 is still finished, so 31 have been played of the 600
    // allowed.
    EXPECT_EQ(d["frame"], 31) << "quit in the frame Escape went down";
    EXPECT_EQ(d["scene"], "sandbox");
    EXPECT_EQ(d["paused"], false);
    bool sawVelocity = false;
    for (const auto& o : d["objects"])
        if (o["path"] == "Bodies/Drifter")
            sawVelocity = o.contains("velocity");
    EXPECT_TRUE(sawVelocity);
    fs::remove_all(dir);
}

TEST(Runner, BadInputFailsPlainlyWithoutACrash) {
    namespace fs = std::filesystem;
    const fs::path content = fs::temp_directory_path() / "orbit_runner_bad_content";
    fs::create_directories(content / "scenes");
    std::ofstream(content / "build.json") << R"({"scenes": ["broken"]})";
    std::ofstream(content / "scenes" / "broken.json")
        << R"({"format": 1, "objects": [{"name": "X", "components": [{"type": "Nope_CS"}]}]})";
    std::string out;
    // No scene is named, so the run falls to the one listed in build.json, whose component type is
    // not registered.
    EXPECT_EQ(run("--headless --content " + content.string() + " --frames 5", &out), 1);
    EXPECT_NE(out.find("broken.json: object 'X'"), std::string::npos) << out;
    EXPECT_NE(run("--headless --frames many", &out), 0);
    EXPECT_NE(out.find("--frames"), std::string::npos) << out;
    EXPECT_NE(run("--headless --scene sandbox --frames 1 --input /nonexistent/script", &out), 0);
    fs::remove_all(content);
}

}  // namespace
