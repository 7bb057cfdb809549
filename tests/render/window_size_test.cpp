// A real window on a virtual X display smaller than the size asked for: the game measures the
// screen it really got (windowed or fullscreen, before and after a change), GL really draws
// that much, and a click on a control's pixels presses that control.
//
// Starts its own Xvfb; skipped when Xvfb is not installed.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/input/sdl_input.h"
#include "engine/render/window.h"
#include "tests/engine/ui_fixture.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// An Xvfb server of its own for the test program, on the display number it picks.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const char* path = std::getenv("PATH");
        std::string exe;
        for (std::string dirs = path ? path : ""; !dirs.empty();) {
            const size_t colon = dirs.find(':');
            const std::string dir = dirs.substr(0, colon);
            dirs = colon == std::string::npos ? "" : dirs.substr(colon + 1);
            if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0) {
                exe = dir + "/Xvfb";
                break;
            }
        }
        if (exe.empty())
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string screen =
            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl(exe.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display number once it accepts clients. -noreset: by default the
        // server resets when its last client leaves, refusing the next window for a moment.
        std::string number;
        char c = 0;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class RealWindow : public uitest::UiWorld {
protected:
    std::unique_ptr<VirtualDisplay> x;
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::SdlInput> input;

    void SetUp() override {
        UiWorld::SetUp();
        x = std::make_unique<VirtualDisplay>();
        if (x->display().empty())
            GTEST_SKIP() << "no Xvfb to give a window a display";
        setenv("DISPLAY", x->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        load();
    }
    void TearDown() override {
        input.reset();
        window.reset();
        UiWorld::TearDown();
        x.reset();
    }

    void open(int width, int height, bool fullscreen) {
        input.reset();
        window.reset();
        eng::WindowConfig config;
        config.width = width;
        config.height = height;
        config.fullscreen = fullscreen;
        config.vsync = false;
        std::string error;
        window = eng::Window::open(config, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_FALSE(window->offscreen());
        input = std::make_unique<eng::SdlInput>(window->id());
        frames(5);
    }
    // Frames as the presented run plays them; the X server gets time to answer in between.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            input->pump(world);
            world.frame(1.0f / 60.0f);
            window->swap();
            SDL_Delay(20);
        }
    }

    // The screen the game sees is the one GL draws into, all of it.
    void expect_screen(int width, int height) {
        EXPECT_EQ(window->drawable_width(), width);
        EXPECT_EQ(window->drawable_height(), height);
        EXPECT_EQ(world.input().screen_width, width);
        EXPECT_EQ(world.input().screen_height, height);
        window->make_current();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char corner[4] = {};
        glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        EXPECT_EQ(corner[0], 255) << "the top-right pixel of a " << width << "x" << height
                                  << " screen is not drawn: the window is smaller";
    }

    // A left click through SDL at the window point over the control's centre pixel.
    void click(const std::string& control) {
        eng::Vec2 centre;
        ASSERT_TRUE(eng::ui_screen_center(world, control, centre)) << control;
        SDL_Window* w = SDL_GetWindowFromID(window->id());
        int pw = 0, ph = 0;
        SDL_GetWindowSize(w, &pw, &ph);
        const float sx = static_cast<float>(pw) / static_cast<float>(window->drawable_width());
        const float sy = static_cast<float>(ph) / static_cast<float>(window->drawable_height());
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = window->id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(centre.x * sx);
            e.button.y =
                static_cast<int>((static_cast<float>(window->drawable_height()) - centre.y) * sy);
            SDL_PushEvent(&e);
            frames(1);
        }
    }
};

TEST_F(RealWindow, TheGameMeasuresTheWindowItGotAndClicksHitWhatIsDrawn) {
    struct Case {
        const char* name;
        int askedWidth, askedHeight;
        bool fullscreen;
        int width, height;
    };
    const Case cases[] = {
        {"windowed, wider than the screen", 1280, 720, false, kScreenWidth, 720},
        {"fullscreen asked at a larger size", 1280, 720, true, kScreenWidth, kScreenHeight},
        {"fullscreen asked at a smaller size", 640, 360, true, kScreenWidth, kScreenHeight},
        {"windowed, fits", 800, 600, false, 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.askedWidth, c.askedHeight, c.fullscreen);
        if (HasFatalFailure())
            return;
        expect_screen(c.width, c.height);
        const int launches = recorder().count("launch");
        const int camera = recorder().count("camera down");
        click("Launch_Button");  // on the left of the HUD
        click("Camera_Button");  // on the right, where a wrong width shows first
        EXPECT_EQ(recorder().count("launch"), launches + 1);
        EXPECT_EQ(recorder().count("camera down"), camera + 1);
    }
}

TEST_F(RealWindow, GoingFullscreenAndBackIsFollowed) {
    open(640, 360, false);
    ASSERT_FALSE(HasFatalFailure());
    expect_screen(640, 360);
    window->set_fullscreen(true);
    frames(5);
    expect_screen(kScreenWidth, kScreenHeight);
    click("Launch_Button");
    EXPECT_EQ(recorder().count("launch"), 1);
    window->set_fullscreen(false);
    frames(5);
    expect_screen(640, 360);
    click("Launch_Button");
    EXPECT_EQ(recorder().count("launch"), 2);
}

}  // namespace
