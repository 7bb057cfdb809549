// The physics step in a browser: the same crowd as bench_overhead (overhead_scene.h), stepped
// by the game and by a bare Bullet world of the same bodies, alternately, 600 steps with the
// first 100 untimed. Built only for the browser (bench_step.js in the site); web/bench.html
// runs it and shows what it prints, the same line bench_overhead prints natively:
//
//   overhead bodies=N game_ms=MEDIAN bare_ms=MEDIAN ratio=R game_p99_ms=P
//
// and the means of the timed steps beside them.

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/overhead_scene.h"

namespace {

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main() {
    constexpr int kSteps = 600, kUntimed = 100;
    for (const int count : {1000, 2000}) {
        overhead::GameSide game(count);
        overhead::BareSide bare(game);
        std::vector<double> gameMs, bareMs;
        for (int i = 0; i < kSteps; ++i) {
            const double t0 = emscripten_get_now();
            game.step();
            const double t1 = emscripten_get_now();
            bare.step();
            const double t2 = emscripten_get_now();
            if (i >= kUntimed) {
                gameMs.push_back(t1 - t0);
                bareMs.push_back(t2 - t1);
            }
        }
        const double g = percentile(gameMs, 0.5), b = percentile(bareMs, 0.5);
        // A page that is not cross-origin isolated reads its clock to 0.1 ms: the means are
        // finer than the medians.
        double gSum = 0.0, bSum = 0.0;
        for (size_t i = 0; i < gameMs.size(); ++i) {
            gSum += gameMs[i];
            bSum += bareMs[i];
        }
        const double n = static_cast<double>(gameMs.size());
        std::printf(
            "overhead bodies=%d game_ms=%.3f bare_ms=%.3f ratio=%.3f game_p99_ms=%.3f "
            "game_mean_ms=%.3f bare_mean_ms=%.3f mean_ratio=%.3f gap=%g\n",
            count, g, b, g / b, percentile(gameMs, 0.99), gSum / n, bSum / n, gSum / bSum,
            static_cast<double>(overhead::largest_gap(game, bare)));
        std::fflush(stdout);
    }
    std::puts("done");
    return 0;
}
