#pragma once
// Playing a scene from the command line, headless or presented.

#include <string>

#include "app/run_options.h"
#include "engine/input/recorder.h"
#include "engine/input/script.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/runner.h"

// The executable's exit codes (README.md lists them).
constexpr int kExitDone = 0;
constexpr int kExitLoadFailed = 1;    // a scene or content file failed to load
constexpr int kExitBadRequest = 2;    // a bad command line or input script
constexpr int kExitWriteFailed = 3;   // the dump or the record could not be written whole
constexpr int kExitSignalBase = 128;  // + N: stopped by signal N

// Loads the scene, plays it with the runner for `frames` frames (negative: until the game
// quits or a stop signal arrives) and writes the dump if one was asked for. The exit code:
// kExitDone, kExitLoadFailed when the scene failed to load, kExitWriteFailed when the dump
// could not be written.
int play_scene(eng::Engine& engine, eng::FrameRunner& runner, const std::string& scene, long frames,
               const std::string& dumpPath);
// play_scene in its two halves, for a frame loop that calls back: before the first frame (the
// scene loads; false when it failed, logged) and after the last (the dump; the exit code).
bool start_scene(eng::Engine& engine, const std::string& scene);
int finish_scene(eng::Engine& engine, const std::string& dumpPath);

// Frames of a fixed length (or the script's frame times) with no window, no drawing and no
// sound device; the recorder, when open, writes the game.
int run_headless(eng::Engine& engine, const std::string& scene, eng::InputScript& script,
                 eng::InputRecorder& recorder, const RunOptions& options);
