// Runs repeat bit for bit: the same build, seed, input script and frame times give the same
// bodies and the same HUD, step for step; and in a stage whose motion is all on the fixed
// clock the frame cadence does not change the bodies either.
//
// A run is summed up as a list of hashes, one every 60 fixed steps, of every rigid body's
// position and velocity (and of the UI texts), so a divergence names the step it appeared by.
// With ORBIT_DETERMINISM_OUT set, the Blue Marble run writes its list there (one hex hash a
// line) for comparing two builds of the game.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/script.h"
#include "engine/physics/physics.h"
#include "engine/runtime/dump.h"
#include "tests/support/headless_engine.h"

namespace {

constexpr int kStepsPerHash = 60;

// 64-bit FNV-1a over the bytes given.
struct Hasher {
    uint64_t value = 0xcbf29ce484222325ull;
    void bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    void vec(const eng::Vec3& v) {
        for (float f : {v.x, v.y, v.z}) {
            const uint32_t bits = std::bit_cast<uint32_t>(f);
            bytes(&bits, sizeof bits);
        }
    }
    void text(const std::string& s) { bytes(s.data(), s.size() + 1); }
};

// Hashes the world at the end of every 60th fixed step, after the physics world has stepped
// (it is added to the world's systems after the engine's own).
class StepHashes : public eng::System {
public:
    StepHashes(eng::World& world, bool withTexts) : world_(world), withTexts_(withTexts) {
        world_.add_system(this);
    }
    ~StepHashes() override { world_.remove_system(this); }
    StepHashes(const StepHashes&) = delete;
    StepHashes& operator=(const StepHashes&) = delete;

    void fixed_step(float /*step*/) override {
        if (++steps_ % kStepsPerHash != 0)
            return;
        Hasher h;
        for (const eng::RigidBody* body : world_.find_components<eng::RigidBody>()) {
            h.text(body->game_object().name());
            h.vec(body->position());
            h.vec(body->velocity());
        }
        if (withTexts_)
            h.text(eng::make_dump(world_)["texts"].dump());
        hashes_.push_back(h.value);
    }

    long steps() const { return steps_; }
    const std::vector<uint64_t>& hashes() const { return hashes_; }

private:
    eng::World& world_;
    bool withTexts_;
    long steps_ = 0;
    std::vector<uint64_t> hashes_;
};

struct Playthrough {
    std::string scene;
    std::string script;  // input script text
    uint64_t seed = 0;
    float frameTime = 1.0f / 60.0f;
    long fixedSteps = 0;  // the run ends with the frame that reaches this many steps
    bool withTexts = true;
};

struct Played {
    std::vector<uint64_t> hashes;
    eng::Json texts;  // the UI texts at the end
};

// Plays a stage in a fresh engine as a headless run does: the script's events of each frame
// go in after the input's frame start, then the frame runs.
Played play(const Playthrough& run) {
    test::HeadlessEngine headless(run.seed);
    headless.load(run.scene);
    eng::World& world = headless.world();
    eng::InputScript input;
    std::string error;
    EXPECT_TRUE(input.parse(run.script, run.scene + " script", error)) << error;
    StepHashes hashes(world, run.withTexts);
    for (long frame = 0; hashes.steps() < run.fixedSteps; ++frame) {
        world.input().begin_frame();
        input.apply(frame, world);
        headless.engine().frame(run.frameTime);
    }
    return {hashes.hashes(), eng::make_dump(world)["texts"]};
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

// Compares two hash lists entry by entry; the first difference names its step.
void expect_same_steps(const std::vector<uint64_t>& expected, const std::vector<uint64_t>& got,
                       const std::string& what) {
    ASSERT_EQ(expected.size(), got.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], got[i])
            << what << ": the runs part by fixed step " << (i + 1) * kStepsPerHash;
}

TEST(Determinism, ARecordedScriptReplaysStepForStepOnBlueMarble) {
    // Twenty launches over a minute: craft leave both sites, orbit, crash and break up.
    Playthrough run;
    run.scene = "blue_marble";
    run.script = read_text(test::content_root() + "/scripts/launch_twenty.txt");
    run.seed = 11;
    run.fixedSteps = 3600;  // a minute at the full-speed step of 1/60 s
    const Played played = play(run);
    const std::vector<uint64_t>& first = played.hashes;
    ASSERT_EQ(first.size(), static_cast<size_t>(run.fixedSteps / kStepsPerHash));
    ASSERT_NE(played.texts.value("HUD/Count_Text", ""), "Satellite = 000 : Debris = 000")
        << "the script launched nothing";
    expect_same_steps(first, play(run).hashes, "two fresh engines");

    Playthrough other = run;
    other.seed = 12;
    EXPECT_NE(first, play(other).hashes) << "the seed reaches the run (else the test shows little)";

    if (const char* out = std::getenv("ORBIT_DETERMINISM_OUT"); out && *out) {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(file) << out << ": cannot be written";
        for (uint64_t h : first)
            file << fmt::format("{:016x}\n", h);
        file.close();
        ASSERT_TRUE(file) << out << ": writing failed";
    }
}

// The sandbox stage moves only on the fixed clock: fields pull the bodies inside physics
// steps, and nothing on the frame clock touches them. So 1/30, 1/60 and 1/144 s frames must
// reach the same bodies after the same steps. (Blue Marble is not such a stage: its moons
// trace their figure-eight and the launch taps land on the frame clock, so there a different
// cadence gives a different run by design.)
TEST(Determinism, SandboxBodiesDoNotDependOnTheFrameCadence) {
    Playthrough run;
    run.scene = "sandbox";
    run.seed = 3;
    run.fixedSteps = 900;
    run.withTexts = false;  // texts follow the frame clock; the bodies are the point here
    const std::vector<uint64_t> reference = play(run).hashes;
    ASSERT_EQ(reference.size(), 15u);
    for (const float frameTime : {1.0f / 30.0f, 1.0f / 144.0f, 0.02f, 0.0125f}) {
        Playthrough other = run;
        other.frameTime = frameTime;
        expect_same_steps(reference, play(other).hashes, fmt::format("frames of {} s", frameTime));
    }
}

}  // namespace
