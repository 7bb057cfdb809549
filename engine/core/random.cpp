#include "engine/core/random.h"

#include <cmath>

#include "engine/core/stage_memory.h"

namespace eng {

std::mt19937_64& Random::engine() {
    static std::mt19937_64 generator(0x0b17ULL);
    return generator;
}

void Random::keep_with_stage() {
    static const bool kept = [] {
        stage_memory::keep_with_stage(&engine(), sizeof(std::mt19937_64));
        return true;
    }();
    (void)kept;
}

void Random::seed(uint64_t seed) {
    engine().seed(seed);
}

// Distributions are written out here because the standard ones differ between library
// versions, and a run must repeat exactly.
float Random::value() {
    const uint64_t bits = engine()() >> 40;  // 24 random bits
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float min, float max) {
    return min + (max - min) * value();
}

int Random::range(int min, int max) {
    if (max <= min)
        return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(engine()() % span));
}

void Random::on_unit_sphere(float& x, float& y, float& z) {
    const float u = range(-1.0f, 1.0f);
    const float phi = range(0.0f, 6.28318530718f);
    const float r = std::sqrt(std::max(0.0f, 1.0f - u * u));
    x = r * std::cos(phi);
    y = r * std::sin(phi);
    z = u;
}

}  // namespace eng
