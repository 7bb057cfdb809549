// Scene files: read from memory, checked and built into a world of their own. A refused file
// says so by name and leaves the world empty.

#include <cstddef>
#include <cstdint>

#include "engine/core/world.h"
#include "engine/io/content.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    // One library for the run: the shipped templates and decks it compiles are kept.
    static eng::ContentLibrary content(fuzz::content_root());
    content.add_file("scenes/fuzzed.json", std::string(reinterpret_cast<const char*>(data), size));
    {
        eng::World world;
        std::string error;
        const bool loaded = eng::load_scene(world, content, "fuzzed", error);
        if (!loaded) {
            fuzz::expect(error.find("fuzzed.json") != std::string::npos,
                         "a refusal names the scene file", error);
            fuzz::expect(world.roots().empty(), "a refused scene leaves the world empty", error);
        } else {
            fuzz::expect(error.empty(), "a loaded scene reports no error", error);
        }
    }  // the world goes before the game's statics are reset
    reset_game_statics();
    return 0;
}
