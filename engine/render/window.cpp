/*
 * Opens an SDL window with a GL context and answers questions about its size, sync and fullscreen
 * state. Window::open starts SDL's video subsystem, picks a video driver, then tries two kinds of
 * context until one works. A Window reaches the caller only with both its window and its context
 * made, so the other methods hand window_ to SDL unchecked. The destructor undoes open's steps in
 * reverse: context, window, video subsystem.
 */
#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include "engine/render/private/gl_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"

namespace eng {
namespace {

SDL_Window* sdl(void* window) {
    return static_cast<SDL_Window*>(window);
}

// SDL's two drivers that show nothing on a screen; a null name, as when no driver is set, counts
// as a real display.
bool is_headless_driver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

struct ContextAttempt {
    bool gles;
    int major;
    int minor;
};

// Must run before the window is made, since SDL picks the window's pixel format from these
// attributes. The reset keeps values set for an earlier attempt from leaking into this one.
void set_context_attributes(const ContextAttempt& a) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        a.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// Whether a Wayland compositor's socket is there to connect to.
bool wayland_available() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // An absolute WAYLAND_DISPLAY is the socket itself; any other name lies in XDG_RUNTIME_DIR.
    // With that folder at /run/user/1000 and no display named, the path is
    // /run/user/1000/wayland-0. With neither to go by, it stays empty and the answer is no.
    std::filesystem::path socket;
    if (display && display[0] == '/')
        socket = display;
    else if (runtime && *runtime)
        socket = std::filesystem::path(runtime) / (display && *display ? display : "wayland-0");
    // Taking the error code keeps exists from throwing: a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    return !socket.empty() && std::filesystem::exists(socket, ec);
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error, Error* kind) {
    // Each failure leaves through here, so error is filled whenever null is returned; kind is
    // optional.
    auto fail = [&](Error k, std::string message) -> std::unique_ptr<Window> {
        error = std::move(message);
        if (kind)
            *kind = k;
        return nullptr;
    };
    if (kind)
        *kind = Error::None;

    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A headless driver named in the environment counts as permission to run without a display in
    // the check after SDL starts. The hints below need override priority, because a weaker one
    // loses to the environment variable.
    const bool askedOffscreen = is_headless_driver(asked);
    if (config.forceOffscreen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else if (!asked && !wayland_available())
        // SDL tries Wayland first, and with no compositor there the Wayland client library
        // prints a complaint about XDG_RUNTIME_DIR before SDL moves on: ask for X11 alone.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // an earlier forced window must not decide this one
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        // A forced offscreen start has already tried the only driver the retry would use, so it
        // fails at once.
        if (!config.allowOffscreen || config.forceOffscreen)
            return fail(Error::NoDisplay, "no display found (" + why + ")");
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail(Error::Failed,
                        std::string("cannot start offscreen video: ") + SDL_GetError());
    }
    // SDL quietly falls back to its offscreen driver when no window system answers.
    const bool offscreen = is_headless_driver(SDL_GetCurrentVideoDriver());
    if (offscreen && !(config.forceOffscreen || config.allowOffscreen || askedOffscreen)) {
        // SDL counts its subsystem starts, so each failure after a successful start must give its
        // own back.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(Error::NoDisplay, "no display found");
    }

    // Until window_ is set, this object's destructor leaves SDL's video running; a failure before
    // then has to stop it by hand.
    std::unique_ptr<Window> w(new Window());
    w->offscreen_ = offscreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The clamp keeps a zero or negative size from reaching SDL: 0 x 720 becomes 1 x 720.
    int width = std::clamp(config.width, 1, 16384);
    int height = std::clamp(config.height, 1, 16384);
    SDL_DisplayMode desktop{};
    const bool haveDesktop =
        SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0;
    SDL_Rect usable{};
    if (config.fullscreen && haveDesktop) {
        // Made at the display's size: without a window manager to grant fullscreen, SDL takes
        // the window for display-sized while it keeps the size it was made with.
        width = desktop.w;
        height = desktop.h;
    } else if (!offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
               usable.h > 0) {
        // A window larger than the screen would hide part of the HUD off its edge.
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }

    const ContextAttempt core{false, 3, 3}, es{true, 3, 0};
    // The preferred kind goes first and the other remains as fallback, so preferGLES changes the
    // order, not what is accepted.
    const ContextAttempt attempts[2] = {config.preferGLES ? es : core,
                                        config.preferGLES ? core : es};
    std::string reasons;
    for (const ContextAttempt& a : attempts) {
        set_context_attributes(a);
        // Each attempt gets a new window, because the attributes of the previous one are already
        // fixed in its pixel format.
        SDL_Window* window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                              SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!window) {
            // The reasons pile up over both attempts, so the final message tells why each kind
            // failed.
            reasons += std::string(" window: ") + SDL_GetError() + ";";
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            reasons +=
                std::string(a.gles ? " GLES 3.0: " : " GL 3.3 core: ") + SDL_GetError() + ";";
            SDL_DestroyWindow(window);
            continue;
        }
        SDL_GL_MakeCurrent(window, context);
        w->window_ = window;
        w->context_ = context;
        // Read from the context itself rather than from the attempt, as the driver decides what it
        // hands out; glsl_version and the version check below depend on it.
        w->gles_ = !gl::context_is_desktop();
        break;
    }
    if (!w->window_) {
        // No window was kept, so the destructor will not do this.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(Error::Failed, "cannot open a GL window:" + reasons);
    }
    const int version = gl::context_version();
    // Versions are compared as major times ten plus minor: 3.3 is 33 and passes for desktop GL,
    // while ES passes from 30.
    if (version < (w->gles_ ? 30 : 33)) {
        // Here the destructor does the whole cleanup, since window_ and context_ are both set.
        w.reset();
        return fail(Error::Failed,
                    "the GL context is too old (version " + std::to_string(version) + ")");
    }
    log("render: {} on {}, SDL video driver '{}'",
        reinterpret_cast<const char*>(glGetString(GL_VERSION)),
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)), SDL_GetCurrentVideoDriver());
    // Adaptive sync is a wish: set_swap_interval falls back to plain sync, and a refusal of both
    // does not fail the opening.
    w->set_swap_interval(config.vsync ? -1 : 0);
    return w;
}

// The context goes before the window it was made for. Video is stopped only if there was a window,
// which matches the one start that open keeps for it.
Window::~Window() {
    if (context_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_)
        SDL_DestroyWindow(sdl(window_));
    if (window_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::drawable_width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(window_), &w, &h);
    // At least 1, even if SDL reports 0, so callers can divide by it.
    return std::max(w, 1);
}

int Window::drawable_height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(window_), &w, &h);
    return std::max(h, 1);
}

void Window::set_size(int width, int height) {
    SDL_SetWindowSize(sdl(window_), std::clamp(width, 1, 16384), std::clamp(height, 1, 16384));
}

void Window::set_cursor_visible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

uint32_t Window::id() const {
    return SDL_GetWindowID(sdl(window_));
}

bool Window::set_swap_interval(int interval) {
#if defined(__EMSCRIPTEN__)
    // A browser paces frames by the display itself (engine/runtime/frame_loop_web.cpp).
    swapInterval_ = interval == 0 ? 0 : 1;
    return true;
#endif
    // swapInterval_ holds what was really obtained: asking for -1 where only plain sync works
    // stores 1 and returns true. If nothing is granted it becomes 0, and the call succeeds only
    // when 0 was what was asked.
    if (SDL_GL_SetSwapInterval(interval) == 0) {
        swapInterval_ = interval;
        return true;
    }
    if (interval == -1 && SDL_GL_SetSwapInterval(1) == 0) {
        swapInterval_ = 1;
        return true;
    }
    swapInterval_ = 0;
    return interval == 0;
}

void Window::swap() {
    SDL_GL_SwapWindow(sdl(window_));
}

void Window::make_current() {
    SDL_GL_MakeCurrent(sdl(window_), static_cast<SDL_GLContext>(context_));
}

void Window::set_fullscreen(bool fullscreen) {
    SDL_Window* window = sdl(window_);
    // SDL's desktop-fullscreen flag contains the bit of ordinary fullscreen, so this test is true
    // for both.
    const bool now = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (fullscreen == now)
        return;
    SDL_DisplayMode desktop{};
    // SDL gives a negative index on failure; the first display then stands in.
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    if (fullscreen) {
        // The window takes the display's size itself first, so it has it even where nothing
        // grants fullscreen (see open); its windowed size comes back when it leaves.
        SDL_GetWindowSize(window, &windowedWidth_, &windowedHeight_);
        if (SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            SDL_SetWindowSize(window, desktop.w, desktop.h);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        // Both are still 0 when the window was opened in fullscreen, as no windowed size was ever
        // noted; its size is then left to SDL.
        if (windowedWidth_ > 0 && windowedHeight_ > 0)
            SDL_SetWindowSize(window, windowedWidth_, windowedHeight_);
    }
}

void Window::refresh_rate(int& numerator, int& denominator) const {
    // The defaults are set first, so a failed query or a rate of 0 leaves 60/1.
    numerator = 60;
    denominator = 1;
    SDL_DisplayMode mode;
    const int display = std::max(SDL_GetWindowDisplayIndex(sdl(window_)), 0);
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        numerator = mode.refresh_rate;
}

}  // namespace eng
