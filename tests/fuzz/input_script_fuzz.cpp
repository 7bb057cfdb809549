// Input scripts: parsed from memory; a refusal names the script and its line.

#include <cstddef>
#include <cstdint>

#include "engine/input/script.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    eng::InputScript script;
    std::string error;
    if (!script.parse(std::string(reinterpret_cast<const char*>(data), size), "fuzzed.txt", error))
        fuzz::expect(error.find("fuzzed.txt") != std::string::npos, "a refusal names the script",
                     error);
    return 0;
}
