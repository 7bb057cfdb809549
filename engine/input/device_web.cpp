#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/input/sdl_input.h"

namespace eng {

// The browser's device, from its user agent: a user agent naming an iPad, or iPadOS's desktop
// one ("Macintosh" on a screen with more than one touch point), is an "iPad"; other touch
// devices are an "Android tablet", an "Android phone" or a "Touch device", the rest a "Web
// browser". $ORBIT_DEVICE_MODEL, when set, wins as on the desktop.
std::string detect_device_model() {
    if (const char* env = std::getenv("ORBIT_DEVICE_MODEL"); env && *env)
        return env;
    // clang-format off
    char* name = reinterpret_cast<char*>(EM_ASM_INT({
        const ua = navigator.userAgent || "";
        const touches = navigator.maxTouchPoints || 0;
        let model = "Web browser";
        if (ua.indexOf("iPad") >= 0 || (ua.indexOf("Macintosh") >= 0 && touches > 1))
            model = "iPad";
        else if (ua.indexOf("iPhone") >= 0)
            model = "iPhone";
        else if (ua.indexOf("Android") >= 0)
            model = ua.indexOf("Mobile") >= 0 ? "Android phone" : "Android tablet";
        else if (touches > 0)
            model = "Touch device";
        return stringToNewUTF8(model);
    }));
    // clang-format on
    std::string model = name ? name : "Web browser";
    std::free(name);
    return model;
}

// The browser knows before the first touch: SDL learns of a touch screen only from its first
// finger, too late for what the first screen says to the player.
bool detect_touch_screen() {
    if (const char* env = std::getenv("ORBIT_TOUCH_SCREEN"); env && *env)
        return env[0] == '1';
    // clang-format off
    return EM_ASM_INT({
        if ((navigator.maxTouchPoints || 0) > 0)
            return 1;
        return window.matchMedia && window.matchMedia("(pointer: coarse)").matches ? 1 : 0;
    }) != 0;
    // clang-format on
}

}  // namespace eng
