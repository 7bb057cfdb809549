// Input scripts played: a script that parses is played on a shipped stage (the one its scene
// line names, else Blue Marble) for as many frames as its events need, at most kMaxFrames, by
// the same runner the game uses. A script's taps, keys, fingers, pauses and frame times reach
// every component of the stage, the menu windows, the rewind and the scene loads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/script.h"
#include "engine/io/browser.h"
#include "engine/runtime/runner.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr long kMaxFrames = 240;

// Once per process: what a played script might write (screenshots, options) goes to a
// folder of the run's own, and no link it presses opens a browser.
void keep_to_ourselves() {
    static const bool ready = [] {
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / "orbit_fuzz_play";
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        eng::set_browser_launcher([](const std::vector<std::string>&) { return true; });
        return true;
    }();
    (void)ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    keep_to_ourselves();
    eng::InputScript script;
    std::string error;
    if (!script.parse(std::string(reinterpret_cast<const char*>(data), size), "fuzzed.txt", error))
        return 0;  // the input_script target checks refusals
    long frames = 1;
    for (const eng::InputScript::Event& e : script.events())
        frames = std::max(frames, e.frame + 2);  // the frame after the last, for its releases
    frames = std::min(frames, kMaxFrames);
    {
        eng::EngineConfig config;
        config.contentRoot = fuzz::content_root();
        config.headless = true;
        config.seed = script.seed().value_or(0);
        config.preferencesFolder.clear();  // kept in memory
        eng::Engine engine(config);
        fuzz::expect(engine.startup_error().empty(), "the shipped content loads",
                     engine.startup_error());
        const auto& scenes = engine.content().build_list();
        const bool named = std::find(scenes.begin(), scenes.end(), script.scene()) != scenes.end();
        fuzz::expect(engine.load_scene(named ? script.scene() : "blue_marble", error),
                     "a shipped stage loads", error);
        engine.render_settings().drawn = false;
        eng::FrameRunner runner(engine);
        runner.set_script(&script);
        runner.run(frames);
        fuzz::expect(runner.frame() <= frames, "the run stops at its frames",
                     std::to_string(runner.frame()));
        engine.application_quit();
    }  // the engine goes before the game's statics are reset
    reset_game_statics();
    return 0;
}
