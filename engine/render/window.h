#pragma once
// The game's window and its GL context (SDL2). OpenGL 3.3 core is asked for first, then
// OpenGL ES 3.0; the shaders are written for both.
//
// With no display, SDL's offscreen video driver renders through Mesa's EGL without any
// window system. That is used only when asked for (tests, --screenshot runs, or
// SDL_VIDEODRIVER=offscreen in the environment); otherwise opening fails with kNoDisplay,
// so a player who started the game without a display is told so plainly.

#include <cstdint>
#include <memory>
#include <string>

namespace eng {

struct WindowConfig {
    std::string title = "Orbit Sandbox";
    int width = 1280;  // asked for; a window on a smaller screen gets no more than the screen
    int height = 720;
    bool fullscreen = false;  // at the display's size, granted or not
    bool resizable = true;
    bool vsync = true;            // adaptive vsync where the driver offers it, else plain
    bool allowOffscreen = false;  // fall back to the offscreen driver when there is no display
    bool forceOffscreen = false;  // always the offscreen driver (tests)
    bool preferGLES = false;      // ask for OpenGL ES 3.0 first (phones; tests of the shaders)
};

class Window {
public:
    enum class Error { None, NoDisplay, Failed };

    // Opens the window with its context current; null with an error text otherwise. SDL's video
    // subsystem is started here and stopped when the window goes.
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error,
                                        Error* kind = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of what GL draws into, in pixels: what the window really got, which may differ
    // from the size asked for (fullscreen, a smaller display, a window manager's say) and from
    // the window's size in points on a high-DPI screen.
    int drawable_width() const;
    int drawable_height() const;

    bool offscreen() const { return offscreen_; }
    bool gles() const { return gles_; }
    // The first line a shader for this context starts with ("#version 330 core" or
    // "#version 300 es"), for code that brings its own shaders (the UI).
    const char* glsl_version() const { return gles_ ? "#version 300 es" : "#version 330 core"; }

    // 0 no sync, 1 sync to the display, -1 adaptive (falls back to 1). False when refused.
    bool set_swap_interval(int interval);
    int swap_interval() const { return swapInterval_; }
    void swap();
    // Makes this window's GL context the current one (several windows in one process).
    void make_current();

    // Fullscreen at the display's size (the desktop's mode, no mode change); windowed again at
    // the size it had before.
    void set_fullscreen(bool fullscreen);
    // The display's refresh rate as a ratio; 60/1 when the display does not say.
    void refresh_rate(int& numerator, int& denominator) const;

    // A new size in points (a browser page that was resized or turned); the drawable follows,
    // in the screen's pixels.
    void set_size(int width, int height);

    // Shows or hides the mouse cursor over the window.
    void set_cursor_visible(bool visible);

    // The window's id for the platform input (SdlInput) and its event filters.
    uint32_t id() const;
    void* gl_context() const { return context_; }

private:
    Window() = default;
    void* window_ = nullptr;  // the SDL window
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool gles_ = false;
    int swapInterval_ = 0;
    int windowedWidth_ = 0;  // the size to go back to when fullscreen ends
    int windowedHeight_ = 0;
};

}  // namespace eng
