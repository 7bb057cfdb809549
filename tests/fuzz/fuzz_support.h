#pragma once
// What the fuzz entry functions share: the registry of every component a file may name, a
// quiet log, and a check that stops the run on a broken promise (the fuzzer reports it as a
// crash and keeps the input).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Scripts/Game_Components.h"
#include "engine/core/log.h"
#include "engine/io/registry.h"
#include "engine/runtime/engine.h"

namespace fuzz {

// The shipped content folder: templates and decks a fuzzed file names are read from it.
inline std::string content_root() {
    if (const char* env = std::getenv("ORBIT_CONTENT_DIR"); env && *env)
        return env;
    return ORBIT_CONTENT_DIR;
}

// Once per process: components registered, engine log lines dropped (millions of refusals).
inline void prepare() {
    static const bool ready = [] {
        eng::register_engine_components(eng::ComponentRegistry::global());
        register_game_components(eng::ComponentRegistry::global());
        reset_game_statics();
        if (!std::getenv("ORBIT_FUZZ_LOG"))
            eng::set_log_sink([](std::string_view) {});
        return true;
    }();
    (void)ready;
}

// Stops the process with the reason: an input that breaks a promise of the readers.
inline void expect(bool holds, const char* promise, const std::string& detail) {
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n%s\n", promise, detail.c_str());
    std::abort();
}

}  // namespace fuzz
