// The physics layer matrix file: a refusal names the file and leaves every layer touching.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/runtime/layers.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    std::array<uint32_t, 32> matrix{};
    std::string error;
    if (!eng::parse_layer_matrix(std::string(reinterpret_cast<const char*>(data), size),
                                 "physics_layers.json", matrix, error)) {
        fuzz::expect(error.find("physics_layers.json") != std::string::npos,
                     "a refusal names the file", error);
        for (uint32_t row : matrix)
            fuzz::expect(row == 0xffffffffu, "a refused file leaves every layer touching", error);
        return 0;
    }
    // The matrix stays symmetric: a pair ignored one way is ignored the other.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            fuzz::expect(((matrix[a] >> b) & 1u) == ((matrix[b] >> a) & 1u),
                         "the matrix is symmetric", std::to_string(a) + "," + std::to_string(b));
    return 0;
}
