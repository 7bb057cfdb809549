#include "app/play.h"

#include "engine/core/log.h"

int play_scene(eng::Engine& engine, eng::FrameRunner& runner, const std::string& scene, long frames,
               const std::string& dumpPath) {
    std::string error;
    if (!engine.load_scene(scene, error)) {
        eng::log("{}", error);
        return 1;
    }
    runner.run(frames);
    if (!dumpPath.empty() && !eng::write_dump(engine.dump(), dumpPath, error)) {
        eng::log("{}", error);
        return kExitWriteFailed;
    }
    return 0;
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
