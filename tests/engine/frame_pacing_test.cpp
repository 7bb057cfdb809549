// How the running loop keeps the target frame rate on the display it has.

#include <gtest/gtest.h>

#include "engine/core/application.h"

namespace {

TEST(FramePacing, VsyncForTheDisplaysRateSleepingForASlowerOne) {
    struct Case {
        int target, numerator, denominator;
        bool vsync;
        double sleepRate;
    };
    const Case cases[] = {
        {-1, 60, 1, true, 60.0},   // the display's own rate
        {60, 60, 1, true, 60.0},   // the full rate the options panel sets
        {30, 60, 1, false, 30.0},  // half of it
        {120, 120, 1, true, 120.0},
        {60, 120, 1, false, 60.0},
        {59, 60000, 1001, true, 60000.0 / 1001},  // 59.94 Hz, full
        {29, 60000, 1001, false, 29.0},           // and half
        {240, 60, 1, true, 60.0},                 // faster than the display: vsync caps it
        {30, 60, 0, false, 30.0},                 // a display that reports no rate counts as 60
        {-1, 0, 1, true, 60.0},
    };
    for (const Case& c : cases) {
        eng::Application app;
        app.targetFrameRate = c.target;
        app.refreshNumerator = c.numerator;
        app.refreshDenominator = c.denominator;
        const eng::Application::Pacing p = app.pacing();
        EXPECT_EQ(p.vsync, c.vsync) << c.target << " on " << c.numerator << "/" << c.denominator;
        EXPECT_DOUBLE_EQ(p.sleepRate, c.sleepRate) << c.target;
    }
}

}  // namespace
