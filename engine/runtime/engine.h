#pragma once
// The engine put together: a world with its physics, the content library and the component
// registry, and the running of frames headless or presented. The executable and the tests
// both use this, so a test plays a stage exactly as the game does.

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/io/content.h"
#include "engine/io/folders.h"
#include "engine/io/preferences.h"
#include "engine/physics/physics.h"
#include "engine/render/render_settings.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/stage_history.h"

namespace eng {
class UiSystem;
class Mixer;
}  // namespace eng

namespace eng {

struct EngineConfig {
    std::string contentRoot;  // folder holding build.json, scenes/, templates/
    bool headless = true;     // no window, no renderer, dummy sound
    uint64_t seed = 0;
    // Where the preferences store keeps its file; empty keeps them in memory, never written.
    std::string preferencesFolder = config_folder();
    // Bytes of the stage's memory (stage_memory.h) the process reserves with its first engine;
    // 0 takes what the content's build list says, else stage_memory::kDefaultBytes.
    size_t stageMemoryBytes = 0;
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();

    World& world() { return *world_; }
    PhysicsWorld& physics() { return *physics_; }
    ContentLibrary& content() { return content_; }
    // The UI (events work headless; drawing starts when a window gives it a GL context) and
    // the sound mixer (SDL's dummy driver when headless or without a device). None in a build
    // without those modules.
    UiSystem* ui() { return ui_.get(); }
    Mixer* mixer() { return mixer_.get(); }
    // The render pipeline's settings, also a world service; kept in headless runs too.
    RenderSettings& render_settings() { return renderSettings_; }
    // The preferences store, read when the engine is made; also a world service.
    Preferences& preferences() { return preferences_; }
    const EngineConfig& config() const { return config_; }

    // What went wrong while the engine was made (an unreadable build list or layer matrix,
    // each naming its file); empty when it started clean. The engine still runs, but a game
    // should not: its content is broken.
    const std::string& startup_error() const { return startupError_; }

    // Loads a scene (name or build index) in place of the current one; false with an error
    // that names file, object and field. The stage history notes the new stage's start.
    bool load_scene(const std::string& nameOrIndex, std::string& error);
    // A load the game asked for while it ran failed (logged, and told the world, which then
    // gets the scene that was in play back, started afresh): the run ends with exit code 1.
    bool load_failed() const { return loadFailed_; }

    // Engines alive in this process. Snapshots of a stage are taken only while there is one:
    // the stage's memory is the process's, and a snapshot would hold every engine's stage.
    static int live_engines();

    // What it takes to play the stage in play again from its start (rewind); also the world's
    // StageHistory service.
    StageHistory& stage_history() { return stage_; }

    // One frame of the given real length.
    void frame(float unscaledDelta);

    // Called when the application goes to the background (true) or comes back (false), and
    // once when it quits.
    void application_pause(bool paused);
    void application_quit();

    // The state dump of this engine's world, with the members its modules and the game's
    // registry add.
    Json dump();

private:
    EngineConfig config_;
    // The world, its physics and the UI live in the stage's memory (stage_memory.h), made and
    // played inside its scope, so that a snapshot of that memory is the whole stage.
    std::unique_ptr<World> world_;
    std::unique_ptr<PhysicsWorld> physics_;
    ContentLibrary content_;
    RenderSettings renderSettings_;
    Preferences preferences_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<Mixer> mixer_;
    DumpSections dumpSections_;
    StageHistory stage_;
    std::string startupError_;
    bool loadFailed_ = false;
    bool broughtBack_ = false;  // the scene in play came back after a failed load
};

// Registers every engine component type (physics, render, ui, audio) with the registry.
void register_engine_components(ComponentRegistry& registry);

}  // namespace eng
