// The game's whole physics step (the planets' field pulls, the scene sync, the Bullet step, the
// write-back and the contact walk) against a bare Bullet world of the same bodies whose pull
// is a plain loop (bench/overhead_scene.h), in two scenes: the simple one (spheres around one
// planet) at 1,000 to 16,000 bodies, and the crowded one (three overlapping fields, craft of
// two colliders, contacts, strays far out) at 1,000 to 4,000. The two worlds are stepped
// alternately on one core, 600 steps each, the first 100 untimed, which one goes first changing
// every step; the run fails if their bodies are more than 1e-4 apart at the end. Prints one line
// per scene and size:
//
//   overhead scene=S bodies=N game_ms=MEDIAN bare_ms=MEDIAN ratio=R game_p99_ms=P
//   bare_p99_ms=Q p99_ratio=P/Q
//
// Stepping two worlds alternately holds both in the core's caches, which from about 2,000
// bodies no longer fit together (Bullet alone keeps about 1.2 KB a body that it reads every
// step), so how the step grows with the crowd is measured with each world alone in memory:
//
//   scaling game_1000_ms=A game_2000_ms=B game_ratio=B/A bare_1000_ms=C bare_2000_ms=D
//   bare_ratio=D/C
//
// And whether the side-by-side stepping is fair, with two game worlds of the same scene:
//
//   control bodies=N order=alternating|fixed first_ms=A second_ms=B ratio=A/B
//
//   build/bench/bench_overhead [--benchmark_filter='Overhead/bodies:4000/scene:1']

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/overhead_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSteps = 600;
constexpr int kUntimed = 100;

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

// Both sides on the core this thread started on, so neither gains from a second one.
void stay_on_one_core() {
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Steps two worlds side by side, kSteps each, and keeps the times of the steps after the
// first kUntimed. Which world steps first alternates from step to step: of two worlds stepped
// back to back, the first comes out slower by several percent at 1,000 bodies even when both
// are the game's (BM_Control), so a fixed order would charge that to one side.
template <class A, class B>
void side_by_side(A& a, B& b, std::vector<double>& aMs, std::vector<double>& bMs,
                  bool alternate = true) {
    aMs.clear();
    bMs.clear();
    aMs.reserve(kSteps);
    bMs.reserve(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        const auto t0 = Clock::now();
        double ta, tb;
        if (alternate && i % 2 == 1) {
            b.step();
            const auto t1 = Clock::now();
            a.step();
            tb = ms(t0, t1);
            ta = ms(t1, Clock::now());
        } else {
            a.step();
            const auto t1 = Clock::now();
            b.step();
            ta = ms(t0, t1);
            tb = ms(t1, Clock::now());
        }
        if (i >= kUntimed) {
            aMs.push_back(ta);
            bMs.push_back(tb);
        }
    }
}

void BM_Overhead(benchmark::State& state) {
    stay_on_one_core();
    const int count = static_cast<int>(state.range(0));
    const auto scene = static_cast<overhead::Scene>(state.range(1));
    for (auto _ : state) {
        overhead::GameSide game(count, scene);
        overhead::BareSide bare(game);
        std::vector<double> gameMs, bareMs;
        side_by_side(game, bare, gameMs, bareMs);
        const float gap = overhead::largest_gap(game, bare);
        if (!(gap <= 1e-4f)) {
            state.SkipWithError("the game and the bare world are no longer the same simulation");
            std::printf("overhead scene=%s bodies=%d gap=%g\n", overhead::name_of(scene), count,
                        gap);
            return;
        }
        const double g = percentile(gameMs, 0.5), b = percentile(bareMs, 0.5);
        const double p99 = percentile(gameMs, 0.99), bareP99 = percentile(bareMs, 0.99);
        std::printf(
            "overhead scene=%s bodies=%d game_ms=%.3f bare_ms=%.3f ratio=%.3f game_p99_ms=%.3f "
            "bare_p99_ms=%.3f p99_ratio=%.3f\n",
            overhead::name_of(scene), count, g, b, g / b, p99, bareP99, p99 / bareP99);
        std::fflush(stdout);
        state.counters["game_ms"] = g;
        state.counters["bare_ms"] = b;
        state.counters["ratio"] = g / b;
        state.counters["game_p99_ms"] = p99;
        state.counters["bare_p99_ms"] = bareP99;
        state.counters["p99_ratio"] = p99 / bareP99;
    }
}

// Two game worlds of the same scene side by side, the first built first: with the order
// alternating their medians agree, with a fixed order the first is slower. Prints
//
//   control bodies=N order=alternating|fixed first_ms=MEDIAN second_ms=MEDIAN ratio=R
void BM_Control(benchmark::State& state) {
    stay_on_one_core();
    const int count = static_cast<int>(state.range(0));
    const bool alternate = state.range(1) == 0;
    for (auto _ : state) {
        overhead::GameSide first(count), second(count);
        std::vector<double> firstMs, secondMs;
        side_by_side(first, second, firstMs, secondMs, alternate);
        const double a = percentile(firstMs, 0.5), b = percentile(secondMs, 0.5);
        std::printf("control bodies=%d order=%s first_ms=%.3f second_ms=%.3f ratio=%.3f\n", count,
                    alternate ? "alternating" : "fixed", a, b, a / b);
        std::fflush(stdout);
        state.counters["ratio"] = a / b;
    }
}

// The bare side alone, for profiling Bullet's own step (perf record --benchmark_filter=Bare),
// with what its step works through: overlapping pairs of bounds, contact manifolds and those
// with points, and bodies moving fast enough for a continuous-collision sweep. Prints
//
//   bare scene=S bodies=N ms=MEDIAN pairs=P manifolds=M touching=T swept=S
void BM_Bare(benchmark::State& state) {
    stay_on_one_core();
    const int count = static_cast<int>(state.range(0));
    const auto scene = static_cast<overhead::Scene>(state.range(1));
    for (auto _ : state) {
        overhead::GameSide game(count, scene);
        overhead::BareSide bare(game);
        std::vector<double> stepMs;
        stepMs.reserve(kSteps);
        double pairs = 0, manifolds = 0, touching = 0, swept = 0;
        for (int i = 0; i < kSteps; ++i) {
            const auto t0 = Clock::now();
            bare.step();
            const auto t1 = Clock::now();
            if (i < kUntimed)
                continue;
            stepMs.push_back(ms(t0, t1));
            pairs += bare.broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
            const int n = bare.dispatcher.getNumManifolds();
            manifolds += n;
            for (int m = 0; m < n; ++m)
                touching += bare.dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0;
            for (const auto& b : bare.bodies) {
                const float threshold = b->getCcdSquareMotionThreshold();
                swept += threshold > 0.0f &&
                         b->getLinearVelocity().length2() * overhead::kStep * overhead::kStep >
                             threshold;
            }
        }
        const double steps = kSteps - kUntimed;
        std::printf(
            "bare scene=%s bodies=%d ms=%.3f pairs=%.1f manifolds=%.1f touching=%.1f swept=%.1f\n",
            overhead::name_of(scene), count, percentile(stepMs, 0.5), pairs / steps,
            manifolds / steps, touching / steps, swept / steps);
        std::fflush(stdout);
        state.counters["ms"] = percentile(stepMs, 0.5);
    }
}

// The median step of the game's world alone (no bare twin made), or of the bare world with the
// game's left unstepped, at `count` bodies.
double alone_median(int count, bool gameSide) {
    std::vector<double> stepMs;
    stepMs.reserve(kSteps);
    auto time_steps = [&](auto& side) {
        for (int i = 0; i < kSteps; ++i) {
            const auto t0 = Clock::now();
            side.step();
            if (i >= kUntimed)
                stepMs.push_back(ms(t0, Clock::now()));
        }
    };
    overhead::GameSide game(count);
    if (gameSide) {
        time_steps(game);
    } else {
        overhead::BareSide bare(game);
        time_steps(bare);
    }
    return percentile(stepMs, 0.5);
}

void BM_Scaling(benchmark::State& state) {
    stay_on_one_core();
    for (auto _ : state) {
        // A round untimed (the process's first worlds meet cold caches and fresh pages), then
        // three rounds of the four, each figure the middle of its three.
        alone_median(1000, true);
        alone_median(1000, false);
        std::vector<double> g1s, g2s, b1s, b2s;
        for (int round = 0; round < 3; ++round) {
            g1s.push_back(alone_median(1000, true));
            g2s.push_back(alone_median(2000, true));
            b1s.push_back(alone_median(1000, false));
            b2s.push_back(alone_median(2000, false));
        }
        const double g1 = percentile(g1s, 0.5), g2 = percentile(g2s, 0.5);
        const double b1 = percentile(b1s, 0.5), b2 = percentile(b2s, 0.5);
        std::printf(
            "scaling game_1000_ms=%.3f game_2000_ms=%.3f game_ratio=%.3f bare_1000_ms=%.3f "
            "bare_2000_ms=%.3f bare_ratio=%.3f\n",
            g1, g2, g2 / g1, b1, b2, b2 / b1);
        std::fflush(stdout);
        state.counters["game_ratio"] = g2 / g1;
        state.counters["bare_ratio"] = b2 / b1;
    }
}

BENCHMARK(BM_Scaling)->Iterations(1)->Unit(benchmark::kMillisecond);

// {bodies, order}: alternating, then fixed.
BENCHMARK(BM_Control)
    ->ArgNames({"bodies", "fixed"})
    ->ArgsProduct({{1000, 4000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Bare)
    ->ArgNames({"bodies", "scene"})
    ->ArgsProduct({{250, 500, 1000, 2000, 4000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// {bodies, scene}: the simple scene, then the crowded one.
BENCHMARK(BM_Overhead)
    ->ArgNames({"bodies", "scene"})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({16000, 0})
    ->Args({1000, 1})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
