// orbit_sandbox: opens the first scene of the build list in a window, or runs a scene headless
// for tests and scripted play. See README.md for the flags; --help lists them.
//
// Exit codes (app/play.h): 0 done; 1 the content failed to load (the message names file,
// object and field); 2 a bad command line or input script; 3 the dump or the record could not
// be written whole; 128 + N stopped by signal N (SIGINT, SIGTERM), after writing the dump if
// one was asked for.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "Scripts/Game_Components.h"
#include "app/play.h"
#include "app/presented.h"
#include "app/run_options.h"
#include "engine/core/log.h"
#include "engine/input/recorder.h"
#include "engine/input/script.h"
#include "engine/input/sdl_input.h"
#include "engine/io/files.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

namespace {

// A scene of the build list, or a plain name with a scene file (a stage being made that is
// not in the list yet).
bool is_scene(const eng::ContentLibrary& content, const std::string& name) {
    const auto& list = content.build_list();
    if (std::find(list.begin(), list.end(), name) != list.end())
        return true;
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    std::error_code ec;
    return plain && std::filesystem::is_regular_file(content.path("scenes/" + name + ".json"), ec);
}

// The scene to open, or a message listing the scenes there are.
bool choose_scene(eng::Engine& engine, const std::string& requested, std::string& scene,
                  std::string& error) {
    const eng::ContentLibrary& content = engine.content();
    scene = content.scene_name(requested.empty() ? "0" : requested);
    if (is_scene(content, scene))
        return true;
    error = "no scene '" + requested + "' in " + content.path("build.json") + "; the scenes are:";
    const auto& list = content.build_list();
    for (size_t i = 0; i < list.size(); ++i)
        error += "\n  " + std::to_string(i) + "  " + list[i];
    return false;
}

// The files the run writes may go where they are asked (over a regular file or nothing, in
// a folder that can be written), and none of the run's files is another of them under a
// second name (a hard or symbolic link, "./s.txt" for "s.txt"): the record and the dump would
// write over the script being played, or over each other.
bool check_files(const RunOptions& options, std::string& error) {
    if (!options.dump.empty() && !eng::check_output_file(options.dump, "--dump", error))
        return false;
    if (!options.record.empty() && !eng::check_output_file(options.record, "--record", error))
        return false;
    struct Named {
        const char* flag;
        const std::string& path;
        const char* what;
    };
    const Named files[] = {{"--input", options.inputScript, "the --input script it plays"},
                           {"--record", options.record, "the --record file"},
                           {"--dump", options.dump, "the --dump file"}};
    for (size_t a = 0; a < std::size(files); ++a) {
        for (size_t b = a + 1; b < std::size(files); ++b) {
            if (files[a].path.empty() || files[b].path.empty())
                continue;
            if (eng::FileIdentity::of(files[a].path)
                    .same_as(eng::FileIdentity::of(files[b].path))) {
                error = std::string(files[b].flag) + " would write over " + files[a].what;
                if (files[a].path != files[b].path)
                    error += " (" + files[b].path + " and " + files[a].path + " are one file)";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    if (!parse_run_options(argc, argv, options, error)) {
        std::fprintf(stderr, "orbit_sandbox: %s\n(orbit_sandbox --help lists the flags)\n",
                     error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kRunOptionsHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orbit_sandbox %s\n", ORBIT_VERSION);
        return 0;
    }
    if (!check_files(options, error)) {
        std::fprintf(stderr, "orbit_sandbox: %s\n", error.c_str());
        return kExitBadRequest;
    }
    eng::InputScript script;
    if (!options.inputScript.empty() && !script.load(options.inputScript, error)) {
        std::fprintf(stderr, "orbit_sandbox: %s\n", error.c_str());
        return kExitBadRequest;
    }
    if (script.cut_short())
        eng::log(
            "{}: the record has no end line (the run that made it did not finish): it "
            "plays to frame {}, the last its lines name",
            options.inputScript, *script.frames() - 1);
    // A recorded game names its scene, its seed and how many frames it played: they hold
    // unless the command line says otherwise.
    if (options.scene.empty())
        options.scene = script.scene();
    if (!options.seedGiven && script.seed())
        options.seed = *script.seed();
    if (!options.frames && script.frames())
        options.frames = script.frames();

    eng::install_stop_signals();
    // A file being read when a stop signal comes is given up, so the run ends.
    eng::set_read_stop([] { return eng::stop_signal() != 0; });
    eng::register_engine_components(eng::ComponentRegistry::global());
    register_game_components(eng::ComponentRegistry::global());

    eng::EngineConfig config;
    config.contentRoot = eng::find_content_root(options.contentRoot);
    config.headless = options.headless;
    config.seed = options.seed;
    eng::Engine engine(config);
    if (!engine.startup_error().empty())
        return 1;  // logged, naming the file
    // Known before the first scene wakes: texts switch language when they are created.
    engine.world().input().system_language = eng::detect_system_language();
    std::string scene;
    if (!choose_scene(engine, options.scene, scene, error)) {
        std::fprintf(stderr, "orbit_sandbox: %s\n", error.c_str());
        return 2;
    }

    eng::InputRecorder recorder;
    if (!options.record.empty() &&
        !recorder.open(options.record, scene, options.seed, engine.world().input().screen_width,
                       engine.world().input().screen_height, error)) {
        std::fprintf(stderr, "orbit_sandbox: %s\n", error.c_str());
        return 2;
    }
    int exitCode = options.headless ? run_headless(engine, scene, script, recorder, options)
                                    : run_presented(engine, scene, script, recorder, options);
    if (!recorder.finish() && exitCode == kExitDone)
        exitCode = kExitWriteFailed;
    // A stage that failed to load while the game went on (the player was shown the error).
    if (exitCode == kExitDone && engine.load_failed())
        exitCode = kExitLoadFailed;
    // A stop that came while the run went on, or while a stage was being read (which gave up
    // the read), ends it as stopped.
    if ((exitCode == kExitDone || exitCode == kExitLoadFailed) && eng::stop_signal() != 0)
        exitCode = kExitSignalBase + eng::stop_signal();
    return exitCode;
}
