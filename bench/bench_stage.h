#pragma once
// A shipped stage in a fresh headless engine, as the game benchmarks start from it: every
// component type registered, the game's statics reset (the body limit set to `limitIndex`
// into the limit table), seed 1, the stage loaded. A stage that fails to load ends the bench
// with the loader's message.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

namespace bench {

inline std::unique_ptr<eng::Engine> load_stage(const char* scene, int limitIndex = 0) {
    eng::register_engine_components(eng::ComponentRegistry::global());
    register_game_components(eng::ComponentRegistry::global());
    reset_game_statics();
    General_Settings_CS::Current_Option_Data->Debris_Limit_Index = limitIndex;
    eng::EngineConfig config;
    config.contentRoot = eng::find_content_root();
    config.seed = 1;
    auto engine = std::make_unique<eng::Engine>(config);
    std::string error;
    if (!engine->load_scene(scene, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return engine;
}

}  // namespace bench
