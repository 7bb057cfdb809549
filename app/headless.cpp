/*
 * Steps an engine through scripted frames of fixed length, then quits the application and writes
 * the dump if asked. A script that fails to load gives 2 before any frame runs; a failed dump
 * gives 1.
 */
#include "app/headless.h"

#include "engine/core/log.h"
#include "engine/input/script.h"
#include "engine/runtime/dump.h"

int run_headless(eng::Engine& engine, const RunOptions& options) {
    eng::InputScript script;
    if (!options.inputScript.empty()) {
        std::string error;
        if (!script.load(options.inputScript, error)) {
            eng::log("{}", error);
            return 2;
        }
    }
    eng::World& world = engine.world();
    // A headless run without --frames would never end: play one minute of game.
    const long frames = options.frames.value_or(3600);
    // A quit requested during a frame lets that frame finish; the next check ends the loop.
    for (long frame = 0; frame < frames && !world.app().quitRequested; ++frame) {
        world.input().begin_frame();
        script.apply(frame, world);
        engine.frame(options.frameTime);
    }
    engine.application_quit();
    if (!options.dump.empty()) {
        std::string error;
        if (!eng::write_dump(world, options.dump, error)) {
            eng::log("{}", error);
            return 1;
        }
    }
    return 0;
}
