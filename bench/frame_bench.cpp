// One whole headless frame of the Blue Marble stage at the body limit: 1,000 bodies and their
// pieces in crossing orbits, so craft break up as the frames run, with the launch button
// pressed every frame (refused while the count is above the limit, as in play). Each
// iteration is one engine frame of 1/60 s; the median frame time is reported as median_ms.
// Heap allocations (operator new, which Bullet's pool draws its fresh blocks from) are counted
// for each whole frame; over the 6,000 frames after a warm-up of eighty seconds (the crowd and
// its pieces reach their largest numbers, the first freed ones are there to be made again
// from, and the stage's eight snapshots for rewinding, which reach back seventy seconds, have
// taken their room) the share of
// frames that allocate nothing is printed as
//
//   alloc_free_frames=PERCENT frames=N

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Launcher_Manager_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/random.h"
#include "engine/core/stage_memory.h"
#include "engine/io/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

#include "bench/bench_stage.h"

#include "bench/overhead_scene.h"
#include "bench/physics_alloc_counter.h"

namespace {

// The stage with `craft` spacecraft past their ascent on circular orbits of random planes
// and radii around the planet (whose field gives 7 x (1 - r^2 / 300^2) at radius r).
struct Stage {
    std::unique_ptr<eng::Engine> engine;
    Debris_Manager_CS* registry = nullptr;
    Debris_Launcher_Manager_CS* controls = nullptr;

    // `boosting`: the share of craft whose booster still burns; `planets` beyond the stage's
    // own are set on a ring of radius 240 around it, each with a field of reach 120.
    explicit Stage(int craft, float boosting = 0.0f, int planets = 1) {
        engine = bench::load_stage("blue_marble", 4);  // a limit of 1,000
        // The crowd is made as the stage makes its own craft: in the stage's memory.
        eng::stage_memory::Scope stage;
        std::string error;
        engine->frame(1.0f / 60.0f);
        registry = Debris_Manager_CS::Instance.get();
        controls =
            engine->world().find("Launcher_Manager")->get_component<Debris_Launcher_Manager_CS>();

        for (int i = 1; i < planets; ++i) {
            const float a = 2.0f * eng::kPi * static_cast<float>(i - 1) / (planets - 1);
            eng::GameObject* planet = engine->world().create_object("Extra_Planet");
            planet->set_position(eng::Vec3(std::cos(a), 0.1f * (i % 2), std::sin(a)) * 240.0f);
            planet->set_layer(15);
            planet->add_component<eng::SphereCollider>()->set_radius(12.0f);
            auto* field = planet->add_component<Planet_Gravity_CS>();
            field->Planet_Transform = planet;
            overhead::GameSide::set_field(*field, "gravityAcceleration", 5.0);
            overhead::GameSide::set_field(*field, "gravityRadius", 120.0);
            overhead::GameSide::set_field(
                *field, "forceCurve",
                eng::Json::parse(R"({"keys": [{"time": 0, "value": 1, "in": -1, "out": -1},
                                              {"time": 1, "value": 0, "in": -1, "out": -1}]})"));
        }
        const eng::Template* kinds[] = {engine->content().get_template("Sat_A", error),
                                        engine->content().get_template("Probe_B", error)};
        Option_Data& options = *General_Settings_CS::Current_Option_Data;
        for (int i = 0; i < craft; ++i) {
            float x, y, z;
            engine->world().random().on_unit_sphere(x, y, z);
            const eng::Vec3 radial(x, y, z);
            const float r = engine->world().random().range(35.0f, 190.0f);
            eng::GameObject* top = eng::instantiate(*kinds[i % 4 == 3], engine->world(), radial * r,
                                                    eng::identity_rotation());
            // (No draw when none boost, so the stage at the limit stays the one it always was.)
            if (!(boosting > 0.0f) || engine->world().random().range(0.0f, 1.0f) >= boosting) {
                options.Spawn_Debris = false;  // the stage drops without pieces here
                top->get_component<Debris_Booster_Control_CS>()->Boost_Finished();
                options.Spawn_Debris = true;
            }
            engine->world().random().on_unit_sphere(x, y, z);
            const eng::Vec3 along = glm::normalize(glm::cross(radial, eng::Vec3(x, y, z)));
            const float speed = std::sqrt(7.0f * (1.0f - r * r / 90000.0f) * r);
            top->get_component<Debris_ID_CS>()->Body_Rigidbody->set_velocity(along * speed);
        }
        engine->frame(1.0f / 60.0f);
    }
};

constexpr int kWarmupFrames = 60;
constexpr int kStageWarmupFrames = 4800;

// Kept for the benches' shared start: Bullet's allocations reach the counter through the
// engine's Bullet pool, whichever bench runs first.
void count_from_the_start() {
    static const bool counting = [] {
        bench::count_bullet_allocations();
        return true;
    }();
    (void)counting;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

void BM_StageFrameAtTheLimit(benchmark::State& state) {
    count_from_the_start();
    Stage stage(static_cast<int>(state.range(0)));
    long frames = 0, allocationFree = 0, allocationsAfterWarmup = 0;
    eng::World& world = stage.engine->world();
    std::vector<double> times;
    // Break-ups while measured: each leaves one new explosion effect.
    std::vector<eng::Ref<eng::GameObject>> explosions;
    eng::FrameRunner runner(*stage.engine);
    // BENCH_ALLOC_TRACE=N prints where the first N allocations after the warm-up come from.
    const char* traceCount = std::getenv("BENCH_ALLOC_TRACE");
    for (auto _ : state) {
        if (frames == kStageWarmupFrames && traceCount)
            bench::trace_allocations(std::atoi(traceCount));
        const long before = bench::allocations();
        const auto start = std::chrono::steady_clock::now();
        if (traceCount && frames >= kStageWarmupFrames)
            std::fprintf(stderr, "frame %ld\n", frames);
        {
            // As the button's press reaches the stage inside a frame: in the stage's memory.
            eng::stage_memory::Scope inStage;
            stage.controls->Launch_Button_Pressed();
        }
        runner.step();
        if (++frames > kStageWarmupFrames) {
            allocationFree += bench::allocations() == before;
            allocationsAfterWarmup += bench::allocations() - before;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        for (eng::GameObject* o : world.roots()) {
            const eng::Ref<eng::GameObject> ref(o);
            if (o->alive() && o->name() == "Explosion" &&
                std::find(explosions.begin(), explosions.end(), ref) == explosions.end())
                explosions.push_back(ref);
        }
    }
    const long counted = std::max(frames - kStageWarmupFrames, 0L);
    const double percent = counted ? 100.0 * allocationFree / counted : 0.0;
    std::printf("alloc_free_frames=%.1f frames=%ld\n", percent, counted);
    state.counters["alloc_free_frames_pct"] = percent;
    // How much the frames that still allocate take: heap allocations per such frame.
    if (counted > allocationFree)
        state.counters["allocs_per_allocating_frame"] =
            static_cast<double>(allocationsAfterWarmup) / (counted - allocationFree);
    // The slowest frames after the warm-up (launches, break-ups and their pieces).
    if (counted > 0)
        state.counters["p99_ms"] = percentile({times.end() - counted, times.end()}, 0.99) * 1000.0;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2] * 1000.0;
    state.counters["bodies"] = stage.engine->physics().body_count();
    state.counters["satellites"] = stage.registry->satellite_count();
    state.counters["debris"] = stage.registry->debris_count();
    state.counters["break_ups_per_s"] =
        static_cast<double>(explosions.size()) / (static_cast<double>(times.size()) / 60.0);
}

// 1,200 craft among six planets, a third of them still boosting, crashing and breaking up as
// they go. Each frame is one fixed step long, so it runs one step: its time is the step's with
// the frame's other work. Prints
//
//   six_planets bodies=N bodies_at_end=E median_ms=M p99_ms=P p99_over_median=R break_ups_per_s=B
void BM_SixPlanets(benchmark::State& state) {
    count_from_the_start();
    Stage stage(static_cast<int>(state.range(0)), 1.0f / 3.0f, 6);
    eng::World& world = stage.engine->world();
    const float step = world.time().fixed_step();
    std::vector<double> times;
    std::vector<eng::Ref<eng::GameObject>> explosions;
    const int atStart = stage.engine->physics().body_count();
    for (int i = 0; i < kWarmupFrames; ++i)
        stage.engine->frame(step);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        stage.engine->frame(step);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1000.0);
        for (eng::GameObject* o : world.roots()) {
            const eng::Ref<eng::GameObject> ref(o);
            if (o->alive() && o->name() == "Explosion" &&
                std::find(explosions.begin(), explosions.end(), ref) == explosions.end())
                explosions.push_back(ref);
        }
    }
    const double median = percentile(times, 0.5), p99 = percentile(times, 0.99);
    const double breakUps =
        static_cast<double>(explosions.size()) / (static_cast<double>(times.size()) * step);
    std::printf(
        "six_planets bodies=%d bodies_at_end=%d median_ms=%.3f p99_ms=%.3f p99_over_median=%.2f "
        "break_ups_per_s=%.1f\n",
        atStart, stage.engine->physics().body_count(), median, p99, p99 / median, breakUps);
    std::fflush(stdout);
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = p99;
    state.counters["break_ups_per_s"] = breakUps;
}

}  // namespace

BENCHMARK(BM_StageFrameAtTheLimit)
    ->Arg(1000)
    ->Iterations(kStageWarmupFrames + 6000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SixPlanets)
    ->Arg(1200)
    ->Iterations(1500)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
