// Template files: read from memory, compiled, and on success built into a world at a pose.

#include <cstddef>
#include <cstdint>

#include "engine/core/world.h"
#include "engine/io/content.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    // A library per input: compiled templates are kept by name.
    eng::ContentLibrary content(fuzz::content_root());
    content.add_file("templates/fuzzed.json",
                     std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    const eng::Template* tmpl = content.get_template("fuzzed", error);
    if (!tmpl) {
        fuzz::expect(!error.empty(), "a refused template says why", "");
        fuzz::expect(error.find("fuzzed") != std::string::npos, "a refusal names the template",
                     error);
    } else {
        eng::World world;  // goes before the game's statics are reset
        eng::GameObject* root = eng::instantiate(*tmpl, world, eng::Vec3(1, 2, 3),
                                                 eng::euler_to_rotation({10, 20, 30}));
        fuzz::expect(root != nullptr, "a compiled template builds", tmpl->name);
    }
    reset_game_statics();
    return 0;
}
