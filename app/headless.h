#pragma once
#include "app/run_options.h"
#include "engine/runtime/engine.h"

// Runs frames of a fixed length with no window and no renderer; returns the exit code.
int run_headless(eng::Engine& engine, const RunOptions& options);
