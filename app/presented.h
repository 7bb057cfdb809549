#pragma once
#include <string>

#include "app/run_options.h"
#include "engine/input/recorder.h"
#include "engine/input/script.h"
#include "engine/runtime/engine.h"

// Plays the scene in a window (or offscreen for --screenshot when there is no display) with
// real frame times until the game quits, a stop signal arrives or --frames have run; returns
// the exit code.
int run_presented(eng::Engine& engine, const std::string& scene, eng::InputScript& script,
                  eng::InputRecorder& recorder, const RunOptions& options);
