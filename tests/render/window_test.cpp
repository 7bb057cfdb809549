// Opening the window with no window system: refused as "no display" unless offscreen
// rendering is allowed, when SDL's offscreen driver serves.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/render/window.h"

namespace {

struct NoDisplay : ::testing::Test {
    void SetUp() override {
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
            unsetenv(v);
    }
};

TEST_F(NoDisplay, IsReportedAsSuchWhenOffscreenIsNotAllowed) {
    eng::WindowConfig config;
    std::string error;
    eng::Window::Error kind = eng::Window::Error::None;
    auto window = eng::Window::open(config, error, &kind);
    if (window && !window->offscreen())
        GTEST_SKIP() << "a window system answers even so";
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(kind, eng::Window::Error::NoDisplay);
    EXPECT_NE(error.find("no display found"), std::string::npos) << error;
}

TEST_F(NoDisplay, OffscreenServesWhenAllowed) {
    eng::WindowConfig config;
    config.width = 96;
    config.height = 54;
    config.allowOffscreen = true;
    std::string error;
    auto window = eng::Window::open(config, error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_TRUE(window->offscreen());
    EXPECT_EQ(window->drawable_width(), 96);
    EXPECT_EQ(window->drawable_height(), 54);
    int num = 0, den = 0;
    window->refresh_rate(num, den);
    EXPECT_GT(num, 0);
    EXPECT_GT(den, 0);
    EXPECT_STREQ(window->glsl_version(), "#version 330 core");
    window.reset();
    // A forced offscreen window earlier in the process does not make a later one offscreen
    // without permission.
    config.allowOffscreen = false;
    config.forceOffscreen = true;
    ASSERT_NE(eng::Window::open(config, error), nullptr) << error;
    config.forceOffscreen = false;
    EXPECT_EQ(eng::Window::open(config, error), nullptr);
}

}  // namespace
