// Platform input from SDL events (pushed into SDL's queue, no window): touches with finger
// numbers, the mouse as a touch, the wheel as a pinch, keys, background and quit, locales.

#include <gtest/gtest.h>

#include <optional>

#include <SDL2/SDL.h>

#include "engine/input/sdl_input.h"

namespace {

using eng::TouchPhase;
using eng::Vec2;

// Each SDL test pushes hand-made events into SDL's queue, calls pump once for each simulated frame
// and then reads what the world's input state shows. The fixture owns the world and the input
// reader, and its static helpers each queue one event. No window exists, so the screen size set in
// SetUp is what positions are scaled by. State carries over from pump to pump, so the order of
// pushes and pumps inside a test matters. The language and device tests at the end need no SDL
// queue and call free functions directly.
class PauseRecorder : public eng::Component {
public:
    // Kept as a list rather than a flag, so a pause reported twice shows up as an extra entry.
    std::vector<bool> calls;
    void on_application_pause(bool paused) override { calls.push_back(paused); }
};

class SdlInputTest : public ::testing::Test {
protected:
    eng::World world;
    eng::SdlInput input;

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without an
        // event queue.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Anything already queued would be taken by the first pump together with the test's own
        // events.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Width and height differ so that mixed-up axes give wrong numbers in the expectations.
        world.input().screen_width = 1000;
        world.input().screen_height = 500;
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // SDL gives finger positions as fractions of the screen measured from the top left, and the id
    // may be any number. SDL_PushEvent copies the event, so a local is enough here and in the
    // other helpers.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    // Positions are pixels from the top left. The default which of 0 stands for an ordinary mouse,
    // while SDL_TOUCH_MOUSEID marks events SDL derives from touches.
    static void mouse_button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        SDL_PushEvent(&e);
    }
    // The button mask in the event stays zero even during a drag, so a held button has to be known
    // from the earlier button event.
    static void mouse_motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    // Fills the whole and the precise amount with the same value, so the two never disagree. The
    // event is given no cursor position.
    static void wheel(int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.preciseY = static_cast<float>(y);
        SDL_PushEvent(&e);
    }
    // Only the key symbol is set and the scancode stays zero, so the mapping under test has to
    // work from the symbol.
    static void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    static void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    // For events whose type says everything, such as quit and the app's background and foreground
    // changes.
    static void plain(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    // Touches of this frame as "id:phase@x,y".
    std::vector<std::string> touches() {
        std::vector<std::string> out;
        // Indexed by the numeric value of the phase, so the order must match that of
        // eng::TouchPhase.
        static const char* phases[] = {"began", "moved", "still", "ended", "cancelled"};
        for (const eng::Touch& t : world.input().touches())
            out.push_back(std::to_string(t.fingerId) + ":" + phases[static_cast<int>(t.phase)] +
                          "@" + std::to_string(static_cast<int>(std::lround(t.position.x))) + "," +
                          std::to_string(static_cast<int>(std::lround(t.position.y))));
        return out;
    }
    using Lines = std::vector<std::string>;
};

// SDL's ids 77 and 12345 become 0 and 1. The y axis is turned over: 0.2 of 500 from the top is (1
// - 0.2) * 500 = 400 from the bottom.
TEST_F(SdlInputTest, FingersAreNumberedAndMeasuredFromTheBottomLeft) {
    finger(SDL_FINGERDOWN, 77, 0.5f, 0.2f);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{"0:began@500,400"}));
    finger(SDL_FINGERDOWN, 12345, 0.1f, 0.9f);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{"0:still@500,400", "1:began@100,50"}));
    finger(SDL_FINGERMOTION, 77, 0.6f, 0.2f);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{"0:moved@600,400", "1:still@100,50"}));
    // Deltas are in pixels too: from 0.5 to 0.6 of a width of 1000 is 100.
    EXPECT_FLOAT_EQ(world.input().touches()[0].deltaPosition.x, 100.0f);
    // A lifted finger stays in the list for one frame as ended, and its number is free only after
    // that.
    finger(SDL_FINGERUP, 77, 0.6f, 0.2f);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{"0:ended@600,400", "1:still@100,50"}));
    finger(SDL_FINGERDOWN, 999, 0.3f, 0.5f);  // the lowest free number again
    input.pump(world);
    // The list is in order of arrival, not of number, so the reused 0 comes after 1.
    EXPECT_EQ(touches(), (Lines{"1:still@100,50", "0:began@300,250"}));
}

TEST_F(SdlInputTest, AFingerUpInTheFrameItWentDownEndsInTheNext) {
    finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 6, 0.2f,
           0.5f);  // and another finger meanwhile: it may not take number 0
    input.pump(world);
    // Only the press shows in this frame. The release is held back, which keeps number 0 taken and
    // gives the second finger 1.
    EXPECT_EQ(touches(), (Lines{"0:began@500,250", "1:began@200,250"}));
    // No new events are queued: this pump only brings out the release that was waiting.
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{"0:ended@500,250", "1:still@200,250"}));
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{"1:still@200,250"}));
}

// Mouse pixels also count from the top, so y 100 becomes 500 - 100 = 400.
TEST_F(SdlInputTest, TheMouseIsOneTouchAndItsButtonsAreKeys) {
    const std::string m = std::to_string(eng::kMouseFingerId);
    mouse_motion(100, 100);  // no button: no touch
    input.pump(world);
    EXPECT_TRUE(touches().empty());
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
    // The right button is reported as a key but adds no second touch.
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{m + ":began@100,400"}));
    EXPECT_TRUE(world.input().key_down(eng::keys::Mouse0));
    EXPECT_TRUE(world.input().key_down(eng::keys::Mouse1));
    mouse_motion(300, 200);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{m + ":moved@300,300"}));
    EXPECT_TRUE(world.input().key_held(eng::keys::Mouse0));
    // The right button is still down here, yet the touch ends, because it follows the left button
    // alone.
    mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 200);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{m + ":ended@300,300"}));
    EXPECT_TRUE(world.input().key_up(eng::keys::Mouse0));
    // Mouse events that SDL makes up from touches are not a second pointer.
    mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID);
    input.pump(world);
    EXPECT_TRUE(touches().empty());
}

TEST_F(SdlInputTest, TheWheelIsAShortPinchAroundTheCursor) {
    const std::string a = std::to_string(eng::kPinchFingerIdA),
                      b = std::to_string(eng::kPinchFingerIdB);
    // The motion event sets the centre of the pinch, since the wheel event brings none.
    mouse_motion(500, 250);
    wheel(1);
    input.pump(world);
    // 20% of the width apart around the cursor.
    EXPECT_EQ(touches(), (Lines{a + ":began@400,250", b + ":began@600,250"}));
    EXPECT_FLOAT_EQ(world.input().scroll(), 1.0f);
    input.pump(world);  // one step away from the player spreads them by 2% of the width
    // The 20 pixels are split between the two sides: 400 - 10 = 390 and 600 + 10 = 610.
    EXPECT_EQ(touches(), (Lines{a + ":moved@390,250", b + ":moved@610,250"}));
    // Scroll is the amount for one frame and falls back to zero when no wheel event arrives.
    EXPECT_FLOAT_EQ(world.input().scroll(), 0.0f);
    // The pinch is already down, so this step shows in the same frame: the gap shrinks by 4% of
    // the width, from 220 to 180, which is 90 on each side of 500.
    wheel(-2);
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{a + ":moved@410,250", b + ":moved@590,250"}));
    // With no further wheel step to apply, both fingers lift where they are.
    input.pump(world);
    EXPECT_EQ(touches(), (Lines{a + ":ended@410,250", b + ":ended@590,250"}));
    input.pump(world);
    EXPECT_TRUE(touches().empty());
}

TEST_F(SdlInputTest, KeysGoDownAndUpWithTheGamesCodes) {
    struct Case {
        SDL_Keycode sym;
        int code;
    };
    // Letters and digits use their character as the code. Escape and the Back key share code 27.
    const Case cases[] = {
        {SDLK_q, 'q'}, {SDLK_o, 'o'}, {SDLK_7, '7'}, {SDLK_ESCAPE, 27}, {SDLK_AC_BACK, 27}};
    for (const Case& c : cases) {
        key(SDL_KEYDOWN, c.sym);
        input.pump(world);
        EXPECT_TRUE(world.input().key_down(c.code)) << c.code;
        key(SDL_KEYDOWN, c.sym, true);  // auto-repeat is no new press
        input.pump(world);
        EXPECT_FALSE(world.input().key_down(c.code));
        EXPECT_TRUE(world.input().key_held(c.code));
        // The release also prepares the next case: the last two share a code, and the second must
        // start from a key that is up.
        key(SDL_KEYUP, c.sym);
        input.pump(world);
        EXPECT_TRUE(world.input().key_up(c.code));
        EXPECT_FALSE(world.input().key_held(c.code));
    }
    // A key with no code of its own gives -1.
    EXPECT_EQ(eng::key_code_of_sdl(SDLK_F5), -1);
}

TEST_F(SdlInputTest, BackgroundAndForegroundReachTheWorldOnce) {
    auto* recorder = world.create_object("R")->add_component<PauseRecorder>();
    // This finger is never lifted by an event, so only the move to the background can end its
    // touch.
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    input.pump(world);
    window(SDL_WINDOWEVENT_MINIMIZED);
    plain(SDL_APP_WILLENTERBACKGROUND);  // both on a phone: one pause
    input.pump(world);
    EXPECT_EQ(recorder->calls, std::vector<bool>{true});
    EXPECT_EQ(touches(), (Lines{"0:cancelled@500,250"})) << "fingers held when leaving are let go";
    // Coming back is also announced twice and must give a single resume.
    plain(SDL_APP_DIDENTERFOREGROUND);
    window(SDL_WINDOWEVENT_RESTORED);
    input.pump(world);
    EXPECT_EQ(recorder->calls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(touches().empty());
    EXPECT_FALSE(world.app().quitRequested);
    // Quitting only raises a flag on the app, which the test can read afterwards.
    plain(SDL_QUIT);
    input.pump(world);
    EXPECT_TRUE(world.app().quitRequested);
}

TEST(SystemLanguage, FromTheLocale) {
    // The language part alone decides, in either letter case and with or without a region or
    // encoding. The plain C locale counts as English, and an unlisted language gives Unknown.
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "Japanese"}, {"ja", "Japanese"},   {"JA-jp", "Japanese"},
        {"en_GB.UTF-8", "English"},  {"en", "English"},    {"C", "English"},
        {"fr_FR", "French"},         {"xx_YY", "Unknown"}, {"", "Unknown"},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(eng::language_of_locale(locale), language) << locale;
}

// A scripted run picks its language with the locale variables: LANG=ja_JP.UTF-8 orbit_sandbox.
TEST(SystemLanguage, DetectedFromTheLocaleVariables) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    // The optional keeps a variable that was not set apart from one set to an empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        // The value is copied before unsetenv, after which the pointer from getenv may no longer
        // be valid.
        saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
        unsetenv(n);
    }
    struct Case {
        std::vector<std::pair<const char*, const char*>> set;
        const char* language;
    };
    // The cases with two variables fix the precedence: LC_ALL and LC_MESSAGES each win over LANG.
    const Case cases[] = {
        {{{"LANG", "ja_JP.UTF-8"}}, "Japanese"},
        {{{"LANG", "en_US.UTF-8"}}, "English"},
        {{{"LANG", "C"}}, "English"},
        {{{"LC_ALL", "ja_JP.UTF-8"}}, "Japanese"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, "Japanese"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, "English"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.set) {
            setenv(name, value, 1);
            shown += std::string(name) + "=" + value + " ";
        }
        EXPECT_EQ(eng::detect_system_language(), c.language) << shown;
        // Cleared again so that a variable from one case cannot decide the next.
        for (const auto& [name, value] : c.set)
            unsetenv(name);
    }
    EXPECT_EQ(eng::detect_system_language(), "English") << "nothing set";
    // Variables that were not set before need no work, as the loop above has left them unset. The
    // checks are EXPECT, not ASSERT, so a failure still reaches this restore.
    for (const auto& [name, value] : saved)
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
}

TEST(DeviceModel, CanBeSetForTesting) {
    // The variable takes the place of the detected model. Without it, detection must still give
    // some name.
    setenv("ORBIT_DEVICE_MODEL", "iPad13,4", 1);
    EXPECT_EQ(eng::detect_device_model(), "iPad13,4");
    unsetenv("ORBIT_DEVICE_MODEL");
    EXPECT_FALSE(eng::detect_device_model().empty());
}

}  // namespace
