// One rendered frame on Mesa's software rasteriser, offscreen: 1,000 small bodies of the five
// meshes in orbits around two planets, each with a trail, lit by a sun, with bloom.
// Counters give the triangles, draw calls and post passes of the timed frames.
// BM_SoftwareFrame: the same 1,000 bodies at 1280 x 720 with the settings a fresh renderer
// picks for itself, each frame timed on its own up to the finished picture; it prints
//   render threads=T median_ms=M p95_ms=P
// T is the rasteriser's thread count: LP_NUM_THREADS, set to 2 when unset (run it pinned to as
// many cores, e.g. `taskset -c 12,13`).
// BM_WorldFrame: one world filling the 1280 x 720 view (the planet view), plain or with a made
// surface and air, for the cost of the world's shading alone.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/render/trail.h"
#include "engine/render/window.h"

namespace {

struct Orbit {
    eng::GameObject* object;
    eng::Vec3 centre;
    float radius, speed, phase, tilt;
};

struct Scene {
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::World> world;
    std::unique_ptr<eng::Renderer> renderer;
    std::vector<Orbit> orbits;
    float time = 0.0f;

    bool open(int width, int height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        eng::WindowConfig config;
        config.width = width;
        config.height = height;
        config.forceOffscreen = true;
        config.vsync = false;
        std::string error;
        window = eng::Window::open(config, error);
        if (!window)
            return false;
        world = std::make_unique<eng::World>();
        renderer = std::make_unique<eng::Renderer>(*world, *window);
        return renderer->ok();
    }

    // A world of radius 20 seen from 46 units away: about 320 pixels across its radius.
    void build_world(bool surfaced) {
        eng::GameObject* cam = world->create_object("Camera");
        cam->set_position({0, 0, -46});
        cam->add_component<eng::Camera>()->farClipPlane = 2000.0f;
        cam->add_component<eng::PostVolume>();
        eng::GameObject* sun = world->create_object("Sun");
        sun->set_euler_angles({15, 63, 0});
        sun->add_component<eng::Light>()->type = eng::LightType::Directional;
        eng::GameObject* o = world->create_object("World");
        auto* m = o->add_component<eng::MeshRenderer>();
        m->meshScale = eng::Vec3(40.0f);
        if (surfaced) {
            m->surface = eng::SurfaceKind::Terran;
            m->atmosphere = 0.045f;
        } else {
            m->color = {0.25f, 0.55f, 0.95f, 1};
        }
    }

    void build(int bodies) {
        eng::GameObject* cam = world->create_object("Camera");
        cam->set_position({150, 90, -300});
        cam->set_euler_angles({16.7f, 0, 0});
        cam->add_component<eng::Camera>()->farClipPlane = 2000.0f;
        cam->add_component<eng::PostVolume>();
        eng::GameObject* sun = world->create_object("Sun");
        sun->set_euler_angles({15, 63, 0});
        sun->add_component<eng::Light>()->type = eng::LightType::Directional;
        const eng::Vec3 planets[2] = {{0, 0, 0}, {300, 0, 0}};
        const float radii[2] = {20, 12};
        for (int p = 0; p < 2; ++p) {
            eng::GameObject* o = world->create_object("Planet");
            o->set_position(planets[p]);
            auto* m = o->add_component<eng::MeshRenderer>();
            m->meshScale = eng::Vec3(radii[p] * 2.0f);
            m->color =
                p == 0 ? eng::Vec4(0.25f, 0.55f, 0.95f, 1) : eng::Vec4(0.95f, 0.45f, 0.2f, 1);
        }
        const eng::MeshShape shapes[] = {eng::MeshShape::Sphere, eng::MeshShape::Box,
                                         eng::MeshShape::Rock, eng::MeshShape::Cylinder,
                                         eng::MeshShape::Cone};
        for (int i = 0; i < bodies; ++i) {
            eng::GameObject* o = world->create_object("Body");
            auto* m = o->add_component<eng::MeshRenderer>();
            m->mesh = shapes[i % 5];
            m->meshScale = eng::Vec3(1.2f);
            m->emission = i % 50 == 0 ? eng::Vec4(1, 0.8f, 0.5f, 1) : eng::Vec4(0.0f);
            auto* t = o->add_component<eng::TrailRenderer>();
            t->set_time(2.0f);
            t->startWidth = 0.5f;
            t->startColor = {0.6f, 0.9f, 1, 0.8f};
            t->endColor = {0.3f, 0.5f, 1, 0};
            const int p = i % 3 == 0 ? 1 : 0;
            orbits.push_back({o, planets[p], radii[p] + 8.0f + static_cast<float>(i % 60),
                              0.3f + 0.01f * static_cast<float>(i % 17),
                              static_cast<float>(i) * 0.618f,
                              0.2f * std::sin(static_cast<float>(i))});
        }
    }

    void frame() {
        time += 1.0f / 60.0f;
        for (const Orbit& o : orbits) {
            const float a = o.phase + o.speed * time;
            o.object->set_position(
                o.centre + o.radius * eng::Vec3(std::cos(a), o.tilt * std::sin(a), std::sin(a)));
        }
        world->frame(1.0f / 60.0f);
        renderer->finish();
        renderer->present();
    }
};

// Args: bodies, bloom (0/1), render scale in percent.
void BM_RenderedFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.open(1280, 720)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    scene.build(static_cast<int>(state.range(0)));
    scene.renderer->settings().bloom = state.range(1) != 0;
    scene.renderer->settings().renderScale = static_cast<float>(state.range(2)) / 100.0f;
    for (int i = 0; i < 150; ++i)
        scene.frame();  // trails fill up to their two seconds
    for (auto _ : state)
        scene.frame();
    // ORBIT_BENCH_PICTURE=DIR keeps the last frame of each case for a person to look at.
    if (const char* dir = std::getenv("ORBIT_BENCH_PICTURE"); dir && *dir) {
        scene.renderer->request_capture(
            std::string(dir) + "/render_bench_" + std::to_string(state.range(0)) + "_" +
            std::to_string(state.range(1)) + "_" + std::to_string(state.range(2)) + ".png");
        scene.frame();
    }
    const eng::RenderStats& s = scene.renderer->stats();
    state.counters["triangles"] = s.triangles;
    state.counters["mesh_tris"] = s.meshTriangles;
    state.counters["trail_tris"] = s.trailTriangles;
    state.counters["draws"] = s.drawCalls;
    state.counters["post_passes"] = s.postPasses;
}

// The settings are left as the renderer found them: whatever it picks for a software rasteriser
// is what a player on one gets.
void BM_SoftwareFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.open(1280, 720)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    scene.build(1000);
    for (int i = 0; i < 150; ++i)
        scene.frame();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    // CPU time of the whole process, the rasteriser's threads included: on a busy machine the
    // wall times wobble, this much less.
    auto cpu_ms = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return 1e3 * static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-3 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    const double cpuStart = cpu_ms();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.frame();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        ms.push_back(took.count());
        state.SetIterationTime(took.count() / 1000.0);
    }
    if (ms.empty())
        return;
    const double cpuPerFrame = (cpu_ms() - cpuStart) / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
    };
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("render threads=%s median_ms=%.1f p95_ms=%.1f\n", threads ? threads : "?", at(0.5),
                at(0.95));
    std::fflush(stdout);
    if (const char* dir = std::getenv("ORBIT_BENCH_PICTURE"); dir && *dir) {
        scene.renderer->request_capture(std::string(dir) + "/render_bench_software.png");
        scene.frame();
    }
    const eng::RenderStats& s = scene.renderer->stats();
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["cpu_ms"] = cpuPerFrame;
    state.counters["scale%"] = 100.0f * scene.renderer->settings().effective_render_scale();
    state.counters["bloom"] = s.bloom ? 1 : 0;
    state.counters["trail_tris"] = s.trailTriangles;
    state.counters["post_passes"] = s.postPasses;
}

// Args: surfaced (0 plain sphere, 1 terran surface with air).
void BM_WorldFrame(benchmark::State& state) {
    Scene scene;
    if (!scene.open(1280, 720)) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    scene.build_world(state.range(0) != 0);
    for (int i = 0; i < 10; ++i)
        scene.frame();  // the surface is made on the first
    for (auto _ : state)
        scene.frame();
    if (const char* dir = std::getenv("ORBIT_BENCH_PICTURE"); dir && *dir) {
        scene.renderer->request_capture(std::string(dir) + "/render_bench_world_" +
                                        std::to_string(state.range(0)) + ".png");
        scene.frame();
    }
    const eng::RenderStats& s = scene.renderer->stats();
    state.counters["mesh_tris"] = s.meshTriangles;
    state.counters["draws"] = s.drawCalls;
}

BENCHMARK(BM_WorldFrame)
    ->ArgNames({"surfaced"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK(BM_RenderedFrame)
    ->ArgNames({"bodies", "bloom", "scale%"})
    ->Args({1000, 1, 100})
    ->Args({1000, 0, 100})
    ->Args({1000, 1, 50})
    ->Args({0, 1, 100})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK(BM_SoftwareFrame)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The software rasteriser reads its thread count when the first GL context is made.
    setenv("LP_NUM_THREADS", "2", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
