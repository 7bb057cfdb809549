/*
 * Loads a scene, runs its frames and turns the outcome into an exit code. start_scene and
 * finish_scene stand apart so a loop driven by callbacks can use them around its own frames;
 * play_scene joins them for the headless run.
 */
#include "app/play.h"

#include "engine/core/log.h"

bool start_scene(eng::Engine& engine, const std::string& scene) {
    std::string error;
    if (engine.load_scene(scene, error))
        return true;
    eng::log("{}", error);
    return false;
}

int finish_scene(eng::Engine& engine, const std::string& dumpPath) {
    std::string error;
    // With no path the dump is skipped and the run counts as done.
    if (!dumpPath.empty() && !eng::write_dump(engine.dump(), dumpPath, error)) {
        eng::log("{}", error);
        return kExitWriteFailed;
    }
    return 0;
}

int play_scene(eng::Engine& engine, eng::FrameRunner& runner, const std::string& scene, long frames,
               const std::string& dumpPath) {
    // A scene that failed to load plays no frames and leaves no dump.
    if (!start_scene(engine, scene))
        return 1;
    runner.run(frames);
    return finish_scene(engine, dumpPath);
}

int run_headless(eng::Engine& engine, const std::string& scene, eng::InputScript& script,
                 eng::InputRecorder& recorder, const RunOptions& options) {
    // Nothing of a headless run is ever drawn: the effects skip what only a picture needs.
    engine.render_settings().drawn = false;
    eng::FrameRunner runner(engine);
    runner.set_script(&script);
    if (recorder.is_open())
        runner.set_recorder(&recorder);
    runner.set_frame_time(options.frameTime);
    return play_scene(engine, runner, scene, options.frames.value_or(eng::kDefaultRunFrames),
                      options.dump);
}
