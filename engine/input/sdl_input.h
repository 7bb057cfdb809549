#pragma once
// The platform's input: SDL events into the world's InputState, once per frame.
//
// - Touch-screen fingers become touches numbered from 0 (a new finger takes the lowest free
//   number), positions in pixels from the bottom-left of the window's drawable area.
// - The mouse is offered as one touch, kMouseFingerId, while its left button is held; mouse
//   buttons are also keys (left 323, right 324, middle 325). Mouse events that SDL makes up
//   from touches are ignored.
// - The wheel becomes a short pinch of the two fingers kPinchFingerIdA/B around the cursor:
//   they go down 20% of the screen width apart, spread by 2% of the width per step away from
//   the player (closer per step toward), and lift a frame after the wheel stops. It is also
//   counted in InputState::scroll().
// - Keys: letters as their lower-case ASCII code, digits, Escape 27 (the phone's back key
//   too), space, return, backspace and tab as their ASCII codes; auto-repeat is ignored.
// - Touches follow InputState's touch rules: a finger that goes down and up between two
//   frames is seen as Began in one frame and Ended in the next, so nothing misses the press.
// - Positions are in the pixels GL draws into: the screen size is the window's drawable size,
//   read every frame and on every size change, so a window that got another size than it
//   asked for (fullscreen granted or not, a smaller display, a high-DPI screen) is measured as
//   it really is.
// - Minimising the window or the application going to the background calls
//   application_pause(true) on the world (once), restoring it application_pause(false); held
//   touches are cancelled. A quit request sets app().quit().

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace eng {

class SdlInput {
public:
    // windowId: the window where touches and the mouse are measured (Window::id()); 0 for
    // none, then the input's screen size is left as it is.
    explicit SdlInput(uint32_t windowId = 0);

    // Starts the input's frame (InputState::begin_frame) and reads every waiting SDL event.
    void pump(World& world);
    // The application goes to the background (or comes back) as the platform says outside the
    // event queue (a browser page being hidden): queued as SDL's own event for it, which the
    // next pump reads in its frame, as a system's going to the background.
    void queue_background(bool background);

private:
    struct Finger {
        int64_t touch = 0;
        int64_t finger = 0;
        int id = 0;
    };
    void handle(const void* sdlEvent, World& world);  // one SDL_Event
    int finger_number(int64_t touch, int64_t finger, bool create, const InputState& in);
    void forget_finger(int id);
    Vec2 window_to_pixels(float x, float y, const World& world) const;
    void update_screen(World& world);
    void set_paused(World& world, bool paused);
    void finish_pinch(World& world);

    uint32_t windowId_;
    std::vector<Finger> fingers_;  // SDL fingers that are down, with their numbers
    Vec2 cursor_{0.0f};
    bool mouseHeld_ = false;
    bool paused_ = false;
    bool started_ = false;
    float wheelPending_ = 0.0f;
    float pinchCarry_ = 0.0f;
    float pinchSpread_ = 0.0f;
    Vec2 pinchCentre_{0.0f};
    bool pinchActive_ = false;
};

// Language name of a locale ("ja_JP.UTF-8" or "ja" gives "Japanese", "en_GB" "English");
// "Unknown" for one it does not know.
std::string language_of_locale(const std::string& locale);
// The system's language: LC_ALL or LC_MESSAGES when set, else SDL's preferred locales, else
// LANG; "English" when none says.
std::string detect_system_language();
// A model name for the machine: $ORBIT_DEVICE_MODEL if set, else the firmware's product name,
// else "Linux PC".
std::string detect_device_model();
// Whether the screen takes touches, known before any finger has come: $ORBIT_TOUCH_SCREEN
// ("1" yes, anything else no) if set, else the platform's answer (on the desktop, whether SDL
// knows a touch device; in a browser, whether the browser says it has touch points or a coarse
// pointer). The input also counts the screen as a touch screen from its first finger on.
bool detect_touch_screen();
// Our key code for an SDL key code, -1 for keys the game has no code for.
int key_code_of_sdl(int32_t sdlKey);

}  // namespace eng
