#pragma once
// The one random source of the game. Seeded once (`--seed`), so a run with the same seed,
// input and frame times repeats exactly.

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    static void seed(uint64_t seed);
    // Uniform in [min, max], both ends included.
    static float range(float min, float max);
    // Uniform integer in [min, max): max excluded; returns min when max <= min.
    static int range(int min, int max);
    // Uniform in [0, 1].
    static float value();
    // A uniformly distributed point on the unit sphere's surface.
    static void on_unit_sphere(float& x, float& y, float& z);

private:
    static std::mt19937_64& engine();
};

}  // namespace eng
