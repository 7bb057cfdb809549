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

    // The generator's whole state, to play a stage again from its start with the same draws.
    using State = std::mt19937_64;
    static State state() { return engine(); }
    static void set_state(const State& state) { engine() = state; }
    // Makes the generator part of every stage snapshot (stage_memory.h); once per process.
    static void keep_with_stage();

private:
    static std::mt19937_64& engine();
};

}  // namespace eng
