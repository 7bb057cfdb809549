#include "app/run_options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {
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
        } else if (arg == "--size") {
            if (!value(v))
                return false;
            const size_t x = v.find('x');
            if (x == std::string_view::npos || !parse_number(v.substr(0, x), out.width) ||
                !parse_number(v.substr(x + 1), out.height) || out.width < 64 || out.height < 64 ||
                out.width > 16384 || out.height > 16384) {
                error = "--size takes WIDTHxHEIGHT in pixels (64 to 16384), not '" +
                        std::string(v) + "'";
                return false;
            }
        } else if (arg == "--help" || arg == "-h") {
            error = "help";
            return false;
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
    }
    return true;
}
