#pragma once
// A world's random source, the one the game draws from (World::random()). Seeded when the
// engine is made (`--seed`), so a run with the same seed, input and frame times repeats
// exactly. Part of its world, so a snapshot of the stage holds it; two worlds draw apart.

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    void seed(uint64_t seed);
    // Uniform in [min, max], both ends included.
    float range(float min, float max);
    // Uniform integer in [min, max): max excluded; returns min when max <= min.
    int range(int min, int max);
    // Uniform in [0, 1].
    float value();
    // A uniformly distributed point on the unit sphere's surface.
    void on_unit_sphere(float& x, float& y, float& z);

    // The generator's whole state, to play a stage again from its start with the same draws.
    using State = std::mt19937_64;
    State state() const { return engine_; }
    void set_state(const State& state) { engine_ = state; }

private:
    std::mt19937_64 engine_{0x0b17ULL};
};

}  // namespace eng
