/*
 * Reports the device's model and whether it has a touch screen; for both, an environment variable
 * that is set and not empty wins over what the system says.
 */
#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/input/sdl_input.h"
#include "engine/io/files.h"

namespace eng {

namespace {
std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

}  // namespace

std::string detect_device_model() {
    if (const char* env = std::getenv("ORBIT_DEVICE_MODEL"); env && *env)
        return env;
    std::string name, error;
    if (read_regular_file("/sys/devices/virtual/dmi/id/product_name", 4096, name, error)) {
        // Only the first line counts; without a newline, find gives npos and substr keeps the
        // whole text.
        name = trim(name.substr(0, name.find('\n')));
        if (!name.empty())
            return name;
    }
    return "Linux PC";
}

bool detect_touch_screen() {
    if (const char* env = std::getenv("ORBIT_TOUCH_SCREEN"); env && *env)
        return env[0] == '1';
    return SDL_GetNumTouchDevices() > 0;
}

}  // namespace eng
