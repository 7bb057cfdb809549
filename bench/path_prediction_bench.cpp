// The predicted path's cost in a frame, on every shipped stage: a Sat. coasting on an orbit
// about the stage's main planet, the path on, the stage played frame by frame. A frame's
// play is untimed; what is timed is the path's own work in the frame (its late update: the
// prediction 30 s ahead, 1,800 steps at full speed and 3,600 at half speed, and handing the
// points to the line). BM_PathFrame is the frame as play meets it, the planets' course kept
// from the frame before; BM_PathFresh lays the course anew each time (the first frame with
// the path on, or the frame after a rewind or a change of speed), at most 8,000 planet steps
// a frame. The budget is 0.3 ms a frame.
//
// After Google Benchmark's own table, one line per stage and case (CPU time):
//   path stage=NAME ms=M steps=S            (BM_PathFrame at full speed)
//   path-fresh stage=NAME ms=M steps=S      (BM_PathFresh at full speed)
//   path-x0.5 ..., path-fresh-x0.5 ...      (the same at half speed)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Time_Scale_Controller_CS.h"
#include "engine/io/content.h"
#include "engine/runtime/engine.h"

#include "bench/bench_stage.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Each stage's craft: where it starts and its orbit's plane, about the main planet.
struct Orbit {
    const char* stage;
    const char* planet;  // the main planet's path in the scene
    eng::Vec3 offset;    // from the planet's centre
    eng::Vec3 heading;   // the direction of the circular speed there
};

const Orbit kOrbits[] = {
    {"blue_marble", "Planet_Manager/Planet_Pivot/Blue_Marble", {0, 0, 80}, {0.8f, 0.6f, 0}},
    {"twin_worlds", "Planet_Manager/Dune_Pivot/Dune", {0, 0, 30}, {0.6f, 0.8f, 0}},
    {"moon_harbor", "Planet_Manager/Colossus_Pivot/Colossus", {0, 0, 60}, {0.8f, 0.6f, 0}},
    {"rock_belt", "Planet_Manager/Flint_Pivot/Flint", {0, 0, 60}, {0.6f, 0.8f, 0}},
};

struct Stage {
    std::unique_ptr<eng::Engine> engine;
    Path_Prediction_CS* prediction = nullptr;

    Stage(const Orbit& orbit, int timeScaleStep) {
        engine = bench::load_stage(orbit.stage);
        engine->frame(kFrame);
        eng::World& world = engine->world();
        // The HUD's time button pressed timeScaleStep times: x 1.0, x 0.75, x 0.5.
        if (timeScaleStep > 0)
            world.find_components<Time_Scale_Controller_CS>().front()->Switch_Time_Scale(
                timeScaleStep);
        prediction = world.find_components<Path_Prediction_CS>().front();
        eng::GameObject* planetObject = world.find(orbit.planet);
        const auto* planet = planetObject->get_component<Planet_Gravity_CS>();
        const eng::Vec3 at = planetObject->position() + orbit.offset;
        // Circular speed there: the pull's size times the distance, square-rooted.
        const float pull = std::sqrt(planet->Get_Gravity(at));
        const float speed = std::sqrt(pull * glm::length(orbit.offset));
        std::string error;
        const eng::Template* t = engine->content().get_template("Sat_A", error);
        eng::GameObject* top = eng::instantiate(*t, world, at, eng::identity_rotation());
        Option_Data& options = *General_Settings_CS::Current_Option_Data;
        options.Spawn_Debris = false;
        top->get_component<Debris_Booster_Control_CS>()->Boost_Finished();
        options.Spawn_Debris = true;
        auto* id = top->get_component<Debris_ID_CS>();
        id->Body_Rigidbody->set_velocity(glm::normalize(orbit.heading) * speed);
        engine->frame(kFrame);
        Debris_Manager_CS::Instance->Selected_Debris_ID_Script = id;
        General_Settings_CS::Show_Predicted_Path = true;
        engine->frame(kFrame);
    }
};

// The stage is loaded again every so many frames, so the craft stays on its first orbit.
constexpr int kFramesPerStage = 600;

void run(benchmark::State& state, bool fresh) {
    const Orbit& orbit = kOrbits[state.range(0)];
    const int timeScaleStep = static_cast<int>(state.range(1));
    auto stage = std::make_unique<Stage>(orbit, timeScaleStep);
    int frames = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++frames % kFramesPerStage == 0)
            stage = std::make_unique<Stage>(orbit, timeScaleStep);
        // The frame's play, with the path left out: it is timed alone below.
        stage->prediction->set_enabled(false);
        stage->engine->frame(kFrame);
        stage->prediction->set_enabled(true);
        if (fresh)
            stage->prediction->Forget_Course();
        state.ResumeTiming();
        stage->prediction->late_update();
        steps = stage->prediction->path().steps();
    }
    state.counters["steps"] = steps;
    state.SetLabel(std::string(orbit.stage) + (timeScaleStep == 2 ? " x0.5" : ""));
}

void BM_PathFrame(benchmark::State& state) {
    run(state, false);
}
void BM_PathFresh(benchmark::State& state) {
    run(state, true);
}

// Google Benchmark's table, then the one-line figures.
class Path_Reporter : public benchmark::ConsoleReporter {
public:
    Path_Reporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const bool fresh = run.benchmark_name().find("Fresh") != std::string::npos;
            // CPU time: on a shared machine a thread's waits are not the path's cost.
            const double ms =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            const auto steps = run.counters.find("steps");
            // The label is the stage, then " x0.5" at half speed.
            const std::string& label = run.report_label;
            const bool half = label.ends_with(" x0.5");
            const std::string stage = half ? label.substr(0, label.size() - 5) : label;
            const std::string speed = half ? "-x0.5" : "";
            lines_.push_back(std::string(fresh ? "path-fresh" : "path") + speed +
                             " stage=" + stage + " ms=" + format(ms) + " steps=" +
                             std::to_string(steps == run.counters.end()
                                                ? 0
                                                : static_cast<int>(steps->second.value)));
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const std::string& line : lines_)
            std::printf("%s\n", line.c_str());
    }

private:
    static std::string format(double ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", ms);
        return text;
    }
    std::vector<std::string> lines_;
};

}  // namespace

// Every stage at full speed, and at half speed (twice the steps for the same 30 s ahead).
BENCHMARK(BM_PathFrame)->ArgsProduct({{0, 1, 2, 3}, {0, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathFresh)->ArgsProduct({{0, 1, 2, 3}, {0, 2}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Path_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
