// orbit_sandbox: opens the loader scene in a window, or runs a scene headless for tests
// and scripted play. See README.md for the flags.

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Scripts/Game_Components.h"
#include "app/headless.h"
#include "app/run_options.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#ifdef ORBIT_HAVE_RENDER
#include "app/presented.h"
#endif

namespace {
constexpr const char* kUsage =
    "usage: orbit_sandbox [--scene NAME|INDEX] [--headless] [--frames N] [--frame-time S]\n"
    "                     [--screenshot FILE.png] [--input FILE] [--dump FILE.json] [--seed N]\n"
    "                     [--size WxH] [--fullscreen] [--content DIR]\n";

std::string find_content_root(const RunOptions& options, const char* argv0) {
    if (!options.contentRoot.empty())
        return options.contentRoot;
    if (const char* env = std::getenv("ORBIT_CONTENT_DIR"); env && *env)
        return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    for (const fs::path& candidate :
         {exe.parent_path() / "content", exe.parent_path().parent_path() / "content"})
        if (fs::exists(candidate / "build.json", ec))
            return candidate.string();
    (void)argv0;
    return ORBIT_CONTENT_DIR;
}
}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    if (!parse_run_options(argc, argv, options, error)) {
        if (error != "help")
            std::fprintf(stderr, "orbit_sandbox: %s\n", error.c_str());
        std::fputs(kUsage, error == "help" ? stdout : stderr);
        return error == "help" ? 0 : 2;
    }

    eng::register_engine_components(eng::ComponentRegistry::global());
    register_game_components(eng::ComponentRegistry::global());

    eng::EngineConfig config;
    config.contentRoot = find_content_root(options, argv[0]);
    config.headless = options.headless;
    config.seed = options.seed;
    eng::Engine engine(config);

#ifdef ORBIT_HAVE_RENDER
    if (!options.headless)
        return run_presented(engine, options);
#else
    if (!options.headless) {
        std::fputs("orbit_sandbox: this build has no renderer; run with --headless\n", stderr);
        return 2;
    }
#endif
    if (!engine.load_scene(options.scene.empty() ? "0" : options.scene, error)) {
        eng::log("{}", error);
        return 1;
    }
    return run_headless(engine, options);
}
