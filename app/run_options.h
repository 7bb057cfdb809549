#pragma once
// The command line of orbit_sandbox.

#include <cstdint>
#include <optional>
#include <string>

struct RunOptions {
    std::string scene;               // --scene NAME|INDEX ("" = build index 0)
    bool headless = false;           // --headless: no window, null renderer
    std::optional<long> frames;      // --frames N: quit after N frames
    float frameTime = 1.0f / 60.0f;  // --frame-time S: fixed frame time of headless runs
    std::string screenshot;   // --screenshot FILE.png: save the last frame (renders offscreen)
    std::string inputScript;  // --input FILE: scripted input
    std::string dump;         // --dump FILE.json: state at the end
    std::string record;       // --record FILE: the game's input, written as an input script
    uint64_t seed = 0;        // --seed N
    bool seedGiven = false;   // --seed was on the command line
    int width = 1280;         // --size WxH
    int height = 720;
    bool fullscreen = false;  // --fullscreen
    std::string contentRoot;  // --content DIR (default: the content installed or in the source)
    bool help = false;        // --help: print the flags and stop
    bool version = false;     // --version: print the version and stop
};

// Parses argv; false with an error text for a bad command line (unknown or malformed flags,
// flags that contradict each other).
bool parse_run_options(int argc, char** argv, RunOptions& out, std::string& error);

// What --help prints: the usage line, then each flag with what it does, one line each.
extern const char* const kRunOptionsHelp;
