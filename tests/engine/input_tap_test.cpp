// Scripted taps: "tap NAME" presses the first active control of that name at its centre and
// lifts the finger in the next frame.

#include <gtest/gtest.h>

#include "engine/input/script.h"
#include "tests/engine/ui_fixture.h"

namespace {

class ScriptedTaps : public uitest::UiWorld {
protected:
    // Runs frames 0..count-1 of a script the way the headless runner does.
    void play(const std::string& script, long count) {
        eng::InputScript s;
        std::string error;
        ASSERT_TRUE(s.parse(script, "test.input", error)) << error;
        for (long f = 0; f < count; ++f) {
            world.input().begin_frame();
            s.apply(f, world);
            world.frame(1.0f / 60.0f);
        }
    }
};

TEST_F(ScriptedTaps, TapPressesTheNamedControlOnce) {
    load();
    world.input().screen_width = 1920;  // the centre is found for the screen in use
    world.input().screen_height = 1080;
    play("2 tap Launch_Button\n6 tap Scale_50\n", 10);
    EXPECT_EQ(recorder().count("launch down"), 1);
    EXPECT_EQ(recorder().count("launch up"), 1);
    EXPECT_EQ(recorder().count("launch"), 1);
    EXPECT_TRUE(widget<eng::Toggle>("HUD/Rendering/Scale_50").is_on());
    EXPECT_FALSE(widget<eng::Toggle>("HUD/Rendering/Scale_100").is_on());
}

TEST_F(ScriptedTaps, TapSkipsHiddenControlsAndSaysSo) {
    load();
    world.find("HUD/Launch_Button")->set_active(false);
    test::LogCapture log;
    play("1 tap Launch_Button\n2 tap Nowhere\n", 4);
    EXPECT_TRUE(recorder().calls.empty());
    EXPECT_TRUE(log.contains("'Launch_Button'"));
    EXPECT_TRUE(log.contains("'Nowhere'"));
}

}  // namespace
