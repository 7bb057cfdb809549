#pragma once
#include "app/run_options.h"
#include "engine/runtime/engine.h"

// Runs the game in a window (or offscreen for --screenshot when there is no display) with
// real frame times until it quits or --frames have run; returns the exit code.
int run_presented(eng::Engine& engine, const RunOptions& options);
