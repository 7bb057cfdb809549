// Rewinding Blue Marble ten seconds after five minutes of play at the body limit (1,000): the
// launch key pressed every other frame fills the sky and keeps it full, craft break up as they
// go; then the stage is played again from its start to ten seconds before (no drawing, no
// sound) and the wall time of that frame, replay included, is reported once as
//
//   rewind frames_replayed=N bodies=B seconds=S
//
// The replay costs what the frames it plays again cost: it grows with the length of play.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/input/script.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

#include "bench/bench_stage.h"

namespace {

constexpr long kPlayFrames = 5 * 60 * 60;  // five minutes at 60 frames a second
constexpr double kRewindSeconds = 10.0;

void BM_RewindTenSecondsAfterFiveMinutesAtTheLimit(benchmark::State& state) {
    const std::unique_ptr<eng::Engine> stage = bench::load_stage("blue_marble", 4);  // 1,000
    eng::Engine& engine = *stage;
    std::string error;
    std::string text;
    for (long frame = 0; frame < kPlayFrames; frame += 2)
        text += std::to_string(frame) + " key mouse1\n";
    eng::InputScript script;
    if (!script.parse(text, "launches", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    eng::FrameRunner runner(engine);
    runner.set_script(&script);
    for (long frame = 0; frame < kPlayFrames; ++frame)
        runner.step();
    eng::StageHistory& history = engine.stage_history();
    const int bodies = engine.physics().body_count();
    for (auto _ : state) {
        const double now = static_cast<double>(engine.world().time().time());
        const long target = history.frame_at_time(now - kRewindSeconds);
        const auto start = std::chrono::steady_clock::now();
        history.replay_to(target);
        runner.step();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::printf("rewind frames_replayed=%ld bodies=%d seconds=%.2f\n", target, bodies, seconds);
        state.counters["frames_replayed"] = static_cast<double>(target);
        state.counters["bodies"] = bodies;
    }
}

}  // namespace

BENCHMARK(BM_RewindTenSecondsAfterFiveMinutesAtTheLimit)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
