#pragma once
// Test fixtures: a headless engine on the shipped content, frame stepping, and a capture of
// the engine log.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

namespace test {

// The content folder the game would use ($ORBIT_CONTENT_DIR, set by CTest, or the source's).
std::string content_root();
// The build tree's folder of content made at build time (the sounds).
std::string generated_content_root();

// Registers engine and game components once and resets the game's statics.
void prepare_registry();

// A headless engine for one test; game statics are reset when it is made.
class HeadlessEngine {
public:
    // On the shipped content, or on a content folder of the test's own.
    explicit HeadlessEngine(uint64_t seed = 0, const std::string& contentRoot = content_root());
    eng::Engine& engine() { return *engine_; }
    eng::World& world() { return engine_->world(); }
    eng::PhysicsWorld& physics() { return engine_->physics(); }

    // The runner that plays its frames, as the game's own run does: set a script on it to
    // play scripted input.
    eng::FrameRunner& runner() { return *runner_; }

    // Loads a shipped scene; fails the test with the loader's message otherwise.
    void load(const std::string& scene);
    // Plays frames of `dt` seconds through the runner (input begun at each frame start).
    void frames(int count, float dt = 1.0f / 60.0f);
    // Plays a script's frames from the runner's current frame on.
    void play(eng::InputScript& script, int count, float dt = 1.0f / 60.0f);

private:
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<eng::FrameRunner> runner_;
};

// A spacecraft from a template of the shipped content, placed at `at` past its ascent (its
// stage dropped without pieces) and coasting at `velocity`; its top object, or none (a failed
// test) when there is no such template.
eng::GameObject* coasting_craft(eng::Engine& engine, eng::Vec3 at, eng::Vec3 velocity,
                                const std::string& name = "Sat_A");

// True while the audio source of `object` plays the shipped sound `sound` (content/sounds),
// as its clip or a one-shot.
bool plays(eng::Engine& engine, const eng::GameObject& object, const std::string& sound);

// Sets a registered component's scene field from JSON text, as a scene file would
// (references resolve from the scene root). Fails the test on a bad value.
void set_field(eng::Component& component, const std::string& field, const std::string& json);

// Collects engine log lines while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;

private:
    std::vector<std::string> lines_;
    eng::LogSink previous_;
};

}  // namespace test
