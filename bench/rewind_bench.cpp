// Rewinding Blue Marble ten seconds after five minutes of play at the body limit (1,000): the
// launch key pressed every other frame fills the sky and keeps it full, craft break up as they
// go; then the stage is put back as its newest snapshot at or before ten seconds ago holds it,
// and played again from there (no drawing, no sound). The play runs on past the five minutes
// (less than a snapshot interval) until ten seconds back lies just before a snapshot taken.
// The wall time of that frame, replay included, is reported, then four more rewinds of ten
// seconds one after another (each asked for in the frame after the last landed), and what the
// snapshots cost:
//
//   snapshots kept=K mb_each=M take_ms=T
//   rewind frames_replayed=N bodies=B seconds=S        (one line for each of the five)
//   rewinds in_a_row=5 frames_replayed_max=N seconds_max=S snapshot_mb=M
//
// Without snapshots (a sanitizer build) the stage is played from its start, which costs what
// the whole stage has cost so far.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/core/stage_memory.h"
#include "engine/input/script.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

#include "bench/bench_stage.h"

namespace {

constexpr long kPlayFrames = 5 * 60 * 60;  // five minutes at 60 frames a second
constexpr double kRewindSeconds = 10.0;
constexpr long kSnapshotEvery = 300;  // the history's default
constexpr int kInARow = 5;

void BM_RewindTenSecondsAfterFiveMinutesAtTheLimit(benchmark::State& state) {
    const std::unique_ptr<eng::Engine> stage = bench::load_stage("blue_marble", 4);  // 1,000
    eng::Engine& engine = *stage;
    std::string error;
    std::string text;
    // Ten seconds back from the end is then one frame before a snapshot.
    const long rewound = static_cast<long>(kRewindSeconds * 60.0);
    const long past =
        ((kSnapshotEvery - 1) - (kPlayFrames - rewound) % kSnapshotEvery + kSnapshotEvery) %
        kSnapshotEvery;
    const long played = kPlayFrames + past;
    for (long frame = 0; frame < played; frame += 2)
        text += std::to_string(frame) + " key mouse1\n";
    eng::InputScript script;
    if (!script.parse(text, "launches", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    eng::FrameRunner runner(engine);
    runner.set_script(&script);
    eng::StageHistory& history = engine.stage_history();
    for (long frame = 0; frame < played; ++frame)
        runner.step();
    {
        // Timed into room a snapshot already had, as the history reuses its oldest's.
        eng::stage_memory::Snapshot probe;
        eng::stage_memory::take(probe);
        const auto start = std::chrono::steady_clock::now();
        eng::stage_memory::take(probe);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("snapshots kept=%zu mb_each=%.1f take_ms=%.1f\n", history.snapshots(),
                    static_cast<double>(probe.region.size()) / (1 << 20), ms);
    }
    const int bodies = engine.physics().body_count();
    const double snapshotMb = static_cast<double>(history.snapshot_bytes()) / (1 << 20);
    for (auto _ : state) {
        long mostReplayed = 0;
        double slowest = 0.0, first = 0.0;
        for (int rewind = 0; rewind < kInARow; ++rewind) {
            const double now = static_cast<double>(engine.world().time().time());
            const long target = history.frame_at_time(now - kRewindSeconds);
            const auto start = std::chrono::steady_clock::now();
            history.replay_to(target);
            runner.step();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long replayed = target - history.replay_started_at();
            std::printf("rewind frames_replayed=%ld bodies=%d seconds=%.2f\n", replayed, bodies,
                        seconds);
            if (rewind == 0)
                first = seconds;
            mostReplayed = std::max(mostReplayed, replayed);
            slowest = std::max(slowest, seconds);
        }
        std::printf(
            "rewinds in_a_row=%d frames_replayed_max=%ld seconds_max=%.2f snapshot_mb=%.1f\n",
            kInARow, mostReplayed, slowest, snapshotMb);
        state.SetIterationTime(first);
        state.counters["frames_replayed_max"] = static_cast<double>(mostReplayed);
        state.counters["seconds_max"] = slowest;
        state.counters["bodies"] = bodies;
    }
}

}  // namespace

BENCHMARK(BM_RewindTenSecondsAfterFiveMinutesAtTheLimit)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
