// Rewinding Blue Marble ten seconds after five minutes of play at the body limit (1,000): the
// launch key pressed every other frame fills the sky and keeps it full, craft break up as they
// go; then the stage is put back as its newest snapshot at or before ten seconds ago holds it,
// and played again from there (no drawing, no sound). The play runs on past the five minutes
// (less than a snapshot interval) until ten seconds back lies just before a snapshot: the
// most frames a rewind plays again. What every snapshot of the play cost, the first ones
// included, then the wall time of the rewind's frame, replay included, and of four more rewinds
// of ten seconds one after another (each asked for in the frame after the last landed):
//
//   snapshots kept=K mb_each=M take_ms_median=T take_ms_max=X
//   frames near_snapshot_ms_median=A near_snapshot_ms_max=B other_ms_median=C other_ms_max=D
//   stage_memory peak_mb=P region_mb=R prepare_ms_max=Q takes=N
//   rewind frames_replayed=N bodies=B seconds=S        (one line for each of the five)
//   rewinds in_a_row=5 frames_replayed_max=N seconds_max=S snapshot_mb=M
//   rewind in_slices frames_replayed=N from_start=F slices=K slice_ms_max=X seconds=S
//
// The last lines: three more rewinds in a row played as a browser plays them, a slice a call
// of the frame loop (FrameRunner::run_frame with replays in slices): the last two reach past
// the kept snapshots and play the stage from its start. slice_ms_max is the longest call (the
// first one holds the frame that asked for the rewind and the stage put back or loaded).
// mb_each is the largest snapshot's size; prepare_ms_max the most a frame spent making a
// snapshot's room ready or copying it ahead; the frame times are without the snapshots' own.
// Without snapshots (no stage memory) the stage is played from its start, which costs what
// the whole stage has cost so far.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
constexpr int kInSlices = 3;  // the seventh in a row is the first from the stage's start

std::vector<double> gTakes, gPrepares;
size_t gLargest = 0;
void note_time(double seconds, size_t bytes) {
    (bytes ? gTakes : gPrepares).push_back(seconds * 1000.0);
    gLargest = std::max(gLargest, bytes);
}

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
    eng::stage_memory::set_time_observer(note_time);
    size_t peak = 0;
    // Each frame's wall time, the snapshot's own cost taken out: those of the last frames before
    // a snapshot and the one after (where its copy is made ahead), and the others.
    std::vector<double> near, far;
    for (long frame = 0; frame < played; ++frame) {
        const size_t takes = gTakes.size();
        const auto start = std::chrono::steady_clock::now();
        runner.step();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (gTakes.size() > takes)
            ms -= gTakes.back();
        const long phase = (frame + 1) % kSnapshotEvery;
        (phase == 0 || phase >= kSnapshotEvery - 32 || phase == 1 ? near : far).push_back(ms);
        peak = std::max(peak, eng::stage_memory::used());
    }
    eng::stage_memory::set_time_observer(nullptr);
    {
        std::vector<double> takes = gTakes;
        std::sort(takes.begin(), takes.end());
        const double median = takes.empty() ? 0.0 : takes[takes.size() / 2];
        const double most = takes.empty() ? 0.0 : takes.back();
        const double prepare =
            gPrepares.empty() ? 0.0 : *std::max_element(gPrepares.begin(), gPrepares.end());
        std::printf("snapshots kept=%zu mb_each=%.1f take_ms_median=%.2f take_ms_max=%.2f\n",
                    history.snapshots(), static_cast<double>(gLargest) / (1 << 20), median, most);
        auto median_of = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        auto most_of = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
        };
        std::printf(
            "frames near_snapshot_ms_median=%.2f near_snapshot_ms_max=%.2f "
            "other_ms_median=%.2f other_ms_max=%.2f\n",
            median_of(near), most_of(near), median_of(far), most_of(far));
        std::printf("stage_memory peak_mb=%.1f region_mb=%.0f prepare_ms_max=%.2f takes=%zu\n",
                    static_cast<double>(peak) / (1 << 20),
                    static_cast<double>(eng::stage_memory::size()) / (1 << 20), prepare,
                    gTakes.size());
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
        runner.set_replay_in_slices(true);
        runner.begin_run(-1);
        for (int rewind = 0; rewind < kInSlices; ++rewind) {
            const double now = static_cast<double>(engine.world().time().time());
            history.replay_to(history.frame_at_time(now - kRewindSeconds));
            double longest = 0.0;
            long slices = 0;
            const auto start = std::chrono::steady_clock::now();
            do {
                const auto began = std::chrono::steady_clock::now();
                runner.run_frame();
                longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - began)
                                                .count());
                ++slices;
            } while (runner.replaying());
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf(
                "rewind in_slices frames_replayed=%ld from_start=%d slices=%ld slice_ms_max=%.1f "
                "seconds=%.2f\n",
                history.frames() - history.replay_started_at(), history.replay_started_at() == 0,
                slices, longest, seconds);
        }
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
