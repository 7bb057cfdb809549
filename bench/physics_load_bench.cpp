// Loading a pile: N bodies, each a RigidBody with a SphereCollider, all made on one point, then
// one frame with one fixed step so every body is in the simulation and every overlap is seen.
// Reported: the time of the load and of the first step, the overlapping pairs the world keeps
// and the peak resident size of the process so far (run one size per process to read it for
// that size alone).
//
//   build/bench/bench_physics_load --benchmark_filter='BM_PileLoad/3000'

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;

double peak_resident_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PileLoad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double loadMs = 0.0, stepMs = 0.0;
    int pairs = 0;
    for (auto _ : state) {
        eng::World world;
        eng::PhysicsWorld physics(world);
        world.time().set_fixed_step(kStep);
        physics.set_gravity(eng::Vec3(0.0f));
        const auto t0 = Clock::now();
        for (int i = 0; i < count; ++i) {
            eng::GameObject* o = world.create_object("Body");
            o->add_component<eng::RigidBody>();
            o->add_component<eng::SphereCollider>()->set_radius(0.5f);
        }
        const auto t1 = Clock::now();
        world.frame(kStep);
        const auto t2 = Clock::now();
        loadMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        stepMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
        pairs = physics.stats().pairs;
    }
    state.counters["load_ms"] = loadMs;
    state.counters["first_step_ms"] = stepMs;
    state.counters["pairs"] = pairs;
    state.counters["peak_rss_mb"] = peak_resident_mb();
}

BENCHMARK(BM_PileLoad)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
