// One prediction of the selected craft's path on the Blue Marble stage: 1,800 fixed steps
// (30 s ahead at 1/60 s) through the fields of the planet and of its moon, which flies its
// figure-eight meanwhile, for a craft on an orbit that meets nothing in that time.
// BM_Predict is the integration alone; BM_PredictAndShow adds handing the points to the line
// (the component's whole work in a frame). The budget is 0.3 ms a frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "engine/io/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

#include "bench/bench_stage.h"

namespace {

struct Stage {
    std::unique_ptr<eng::Engine> engine;
    Path_Prediction_CS* prediction = nullptr;
    eng::RigidBody* body = nullptr;

    Stage() {
        engine = bench::load_stage("blue_marble");
        std::string error;
        engine->frame(1.0f / 60.0f);
        eng::World& world = engine->world();
        prediction = world.find("Predicted_Path")->get_component<Path_Prediction_CS>();
        const eng::Template* t = engine->content().get_template("Sat_A", error);
        // An orbit of radius 80 about the planet, inclined toward the moon's side.
        eng::GameObject* top =
            eng::instantiate(*t, world, eng::Vec3(0, 0, 80), eng::identity_rotation());
        Option_Data& options = *General_Settings_CS::Current_Option_Data;
        options.Spawn_Debris = false;
        top->get_component<Debris_Booster_Control_CS>()->Boost_Finished();
        options.Spawn_Debris = true;
        body = top->get_component<Debris_ID_CS>()->Body_Rigidbody.get();
        const float speed = std::sqrt(7.0f * (1.0f - 80.0f * 80.0f / 90000.0f) * 80.0f);
        body->set_velocity(eng::Vec3(speed * 0.8f, speed * 0.6f, 0.0f));
        engine->frame(1.0f / 60.0f);
        General_Settings_CS::Show_Predicted_Path = true;
    }
};

void BM_Predict(benchmark::State& state) {
    Stage stage;
    int steps = 0;
    for (auto _ : state) {
        const Predicted_Path& path = stage.prediction->Predict(*stage.body);
        steps = path.steps();
        benchmark::DoNotOptimize(path.points.data());
    }
    state.counters["steps"] = steps;
}

void BM_PredictAndShow(benchmark::State& state) {
    Stage stage;
    for (auto _ : state)
        stage.prediction->late_update();
    state.counters["steps"] = stage.prediction->path().steps();
}

}  // namespace

BENCHMARK(BM_Predict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictAndShow)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
