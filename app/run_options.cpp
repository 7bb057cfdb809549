/*
 * Walks the arguments once from left to right, writing each setting straight into the caller's
 * options as it is read. A flag that is absent leaves its field as the caller passed it, and a
 * repeated flag overwrites the earlier value. The first bad argument ends the walk with a message
 * in the error string, so after a failure the options may be half filled. Combinations of flags
 * are judged only once the walk is complete.
 */
#include "app/run_options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {
// Succeeds only if the number uses up the whole text: "12x" stops at the x and fails, as do empty
// text, a leading space or plus sign, and a value too large for T. After trailing junk, out has
// already been overwritten.
template <class T>
bool parse_number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}
}  // namespace

bool parse_run_options(int argc, char** argv, RunOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i onto the value, so the loop's own increment then steps past it. The next
        // argument is taken whatever it looks like: "--scene --headless" names a scene
        // "--headless".
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--scene") {
            if (!value(v))
                return false;
            out.scene = v;
        } else if (arg == "--frames") {
            // Signed, so that "-5" parses and is then turned down by the range test; 0 is accepted
            // and differs from frames left unset.
            long n = 0;
            if (!value(v))
                return false;
            if (!parse_number(v, n) || n < 0) {
                error = "--frames takes a whole number of frames, not '" + std::string(v) + "'";
                return false;
            }
            out.frames = n;
        } else if (arg == "--frame-time") {
            if (!value(v))
                return false;
            float s = 0;
            // from_chars also reads "inf" and "nan", and a NaN would pass the s <= 0 comparison,
            // hence the isfinite test.
            if (!parse_number(v, s) || !std::isfinite(s) || s <= 0.0f) {
                error =
                    "--frame-time takes a positive number of seconds, not '" + std::string(v) + "'";
                return false;
            }
            out.frameTime = s;
        } else if (arg == "--screenshot") {
            if (!value(v))
                return false;
            out.screenshot = v;
        } else if (arg == "--input") {
            if (!value(v))
                return false;
            out.inputScript = v;
        } else if (arg == "--dump") {
            if (!value(v))
                return false;
            out.dump = v;
        } else if (arg == "--record") {
            if (!value(v))
                return false;
            out.record = v;
        } else if (arg == "--content") {
            if (!value(v))
                return false;
            out.contentRoot = v;
        } else if (arg == "--seed") {
            if (!value(v))
                return false;
            if (!parse_number(v, out.seed)) {
                error = "--seed takes a whole number, not '" + std::string(v) + "'";
                return false;
            }
            // Tells an explicit "--seed 0" from the default seed, which is also 0.
            out.seedGiven = true;
        } else if (arg == "--size") {
            if (!value(v))
                return false;
            // For "1280x720" x is 4, giving "1280" and "720". The npos test must come first: npos
            // + 1 wraps to 0, so a plain "800" would otherwise pass as 800x800.
            const size_t x = v.find('x');
            if (x == std::string_view::npos || !parse_number(v.substr(0, x), out.width) ||
                !parse_number(v.substr(x + 1), out.height) || out.width < 64 || out.height < 64 ||
                out.width > 16384 || out.height > 16384) {
                error = "--size takes WIDTHxHEIGHT in pixels (64 to 16384), not '" +
                        std::string(v) + "'";
                return false;
            }
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--version") {
            out.version = true;
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
    }
    // Tested after the loop so that the two flags clash in either order.
    if (out.headless && !out.screenshot.empty()) {
        error =
            "--headless draws nothing, so it cannot take a --screenshot (leave out --headless: "
            "with no display the picture is rendered offscreen)";
        return false;
    }
    return true;
}

// The defaults quoted here are plain text, so a changed initialiser in RunOptions needs the same
// change here.
const char* const kRunOptionsHelp =
    "usage: orbit_sandbox [flags]\n"
    "  --scene NAME|INDEX     open this scene, by name or by index in the build list (default 0)\n"
    "  --headless             no window, no drawing, no sound device: the simulation alone\n"
    "  --frames N             quit after N frames (headless and offscreen runs default to 3600)\n"
    "  --frame-time S         length of a headless frame in seconds (default 1/60)\n"
    "  --screenshot FILE.png  save the last frame; renders offscreen when there is no display\n"
    "  --input FILE           play the scripted input in FILE (see README.md)\n"
    "  --dump FILE.json       write the state of the world at the end of the run\n"
    "  --record FILE          write everything the player does as an input script that plays\n"
    "                         the game again (--input FILE)\n"
    "  --seed N               seed of the game's random draws (same seed and input: same run)\n"
    "  --size WxH             window size in pixels (default 1280x720)\n"
    "  --fullscreen           fill the screen\n"
    "  --content DIR          read the game's content from DIR\n"
    "  --version              print the version and stop\n"
    "  --help                 print this and stop\n";
