// One physics step with 250 to 16,000 small bodies in and around three overlapping gravity
// fields: each field (the game's Planet_Gravity_CS) asks for its pull of every collider inside
// it, the physics world applies the three together at the start of its step, then the Bullet
// step runs with its contacts. Reported per step: median and 99th percentile of the whole step,
// of the fields' part (asking) and of the physics world's part (the pulls included), and heap
// allocations (operator new plus Bullet's own allocator) in steady state.
//
//   build-physics/bench/bench_physics --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "Scripts/Game_Components.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/world.h"
#include "engine/io/registry.h"
#include "engine/physics/physics.h"

#include "bench/physics_alloc_counter.h"

namespace {

using eng::Vec3;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 0.02f;
constexpr int kWarmupSteps = 300;

// Sets a registered scene field from JSON, as a scene file would.
void set_field(eng::Component& c, const char* field, const eng::Json& value) {
    const eng::ComponentType* type = eng::ComponentRegistry::global().type_of(c);
    eng::LoadContext ctx;
    ctx.world = &c.world();
    const std::string error = type->field(field)->read(c, value, ctx);
    if (!error.empty())
        std::abort();  // the bench's own field names are wrong
}

struct Scene {
    eng::World world;
    eng::PhysicsWorld physics;

    Scene(int bodies, eng::PhysicsSettings settings) : physics(world, settings) {
        world.time().set_fixed_step(kStep);
        physics.set_gravity(Vec3(0.0f));
        // The physics world steps by hand below, so its part can be timed on its own.
        world.remove_system(&physics);

        // Three fields of reach 220 on a triangle of side 260: every pair overlaps.
        const Vec3 centres[3] = {{-130, 0, 0}, {130, 0, 0}, {0, 0, 225}};
        const eng::Json curve = eng::Json::parse(
            R"({"keys": [{"time": 0, "value": 1, "in": -1, "out": -1},
                         {"time": 1, "value": 0, "in": -1, "out": -1}]})");
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* planet = world.create_object("Planet" + std::to_string(i));
            planet->set_position(centres[i]);
            planet->set_layer(15);
            planet->add_component<eng::SphereCollider>()->set_radius(20.0f);
            auto* field = planet->add_component<Planet_Gravity_CS>();
            field->Planet_Transform = planet;
            set_field(*field, "gravityAcceleration", 7.0);
            set_field(*field, "gravityRadius", 220.0);
            set_field(*field, "forceCurve", curve);
        }

        // Small spheres in a ball of radius 330 around the triangle's middle, outside the
        // planets, drifting at up to 10 units per second.
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const Vec3 middle(0, 0, 75);
        for (int n = 0; n < bodies;) {
            const Vec3 p = middle + Vec3(unit(random), unit(random), unit(random)) * 330.0f;
            if (glm::length(p - middle) > 330.0f)
                continue;
            bool insidePlanet = false;
            for (const Vec3& c : centres)
                insidePlanet = insidePlanet || glm::length(p - c) < 22.0f;
            if (insidePlanet)
                continue;
            eng::GameObject* o = world.create_object("Body");
            o->set_position(p);
            o->set_layer(11);
            auto* rb = o->add_component<eng::RigidBody>();
            o->add_component<eng::SphereCollider>()->set_radius(0.5f);
            rb->set_velocity(Vec3(unit(random), unit(random), unit(random)) * 10.0f);
            ++n;
        }
        for (int i = 0; i < kWarmupSteps; ++i)
            step();
    }

    // The fields' part (the frame's fixed updates), then the physics world's, which applies
    // the pulls they asked for.
    void step() {
        world.frame(kStep);
        physics.fixed_step(kStep);
    }
};

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
    return v[i];
}

void BM_PhysicsStep(benchmark::State& state) {
    static bool once = [] {
        register_game_components(eng::ComponentRegistry::global());
        bench::count_bullet_allocations();
        return true;
    }();
    (void)once;
    eng::PhysicsSettings settings;
    settings.broadphase = state.range(1) == 0 ? eng::PhysicsSettings::Broadphase::AxisSweep
                                              : eng::PhysicsSettings::Broadphase::Tree;
    // Room for every pair of bounds a crowd this size makes, as a game this size would set.
    settings.pairPoolSize = std::max(8192, 2 * static_cast<int>(state.range(0)));
    Scene scene(static_cast<int>(state.range(0)), settings);

    std::vector<double> whole, fields, physics;
    std::vector<long> allocations;
    const size_t expected = static_cast<size_t>(state.max_iterations);
    whole.reserve(expected);
    fields.reserve(expected);
    physics.reserve(expected);
    allocations.reserve(expected);
    for (auto _ : state) {
        const long a0 = bench::allocations();
        const auto t0 = Clock::now();
        scene.world.frame(kStep);
        const auto t1 = Clock::now();
        scene.physics.fixed_step(kStep);
        const auto t2 = Clock::now();
        allocations.push_back(bench::allocations() - a0);
        whole.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        fields.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        physics.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.counters["median_ms"] = percentile(whole, 0.5);
    state.counters["p99_ms"] = percentile(whole, 0.99);
    state.counters["fields_ms"] = percentile(fields, 0.5);
    state.counters["physics_ms"] = percentile(physics, 0.5);
    long total = 0, most = 0, stepsWithAny = 0;
    for (long a : allocations) {
        total += a;
        most = std::max(most, a);
        stepsWithAny += a > 0;
    }
    state.counters["allocs_per_step"] = static_cast<double>(total) / allocations.size();
    state.counters["max_allocs"] = static_cast<double>(most);
    state.counters["steps_allocating"] = static_cast<double>(stepsWithAny);
    state.counters["bodies"] = scene.physics.body_count();
    state.SetLabel(state.range(1) == 0 ? "axis sweep" : "tree");
}

// Body count x broadphase (0 axis sweep, 1 tree); a fixed number of steps so the scene
// evolves the same way for each.
BENCHMARK(BM_PhysicsStep)
    ->ArgsProduct({{250, 1000, 4000, 16000}, {0, 1}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
