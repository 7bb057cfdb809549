#include "engine/core/random.h"

#include <cmath>

namespace eng {

void Random::seed(uint64_t seed) {
    engine_.seed(seed);
}

// Distributions are written out here because the standard ones differ between library
// versions, and a run must repeat exactly.
float Random::value() {
    const uint64_t bits = engine_() >> 40;  // 24 random bits
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float min, float max) {
    return min + (max - min) * value();
}

int Random::range(int min, int max) {
    if (max <= min)
        return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(engine_() % span));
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
