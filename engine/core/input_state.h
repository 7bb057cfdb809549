#pragma once
// What the player did this frame, as the game reads it: touches, keys and the screen.
// The platform layer (or a test, or a script) fills it once at the start of every frame.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Finger ids: touch-screen fingers are numbered from 0 (each new finger takes the lowest
// free number); the desktop mouse is offered as the touch kMouseFingerId and the mouse wheel
// as a short two-finger pinch of kPinchFingerIdA and kPinchFingerIdB around the cursor;
// scripted taps use ids from 1000 up. -1 is never a finger.
constexpr int kMouseFingerId = 500;
constexpr int kPinchFingerIdA = 501;
constexpr int kPinchFingerIdB = 502;

struct Touch {
    int fingerId = 0;
    Vec2 position{0.0f};       // pixels, origin at the bottom-left of the screen
    Vec2 deltaPosition{0.0f};  // movement since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// Key codes: a letter is its lower-case ASCII code, digits their ASCII code, Escape 27,
// mouse button n is 323 + n.
namespace keys {
constexpr int Escape = 27;
constexpr int Mouse0 = 323;
constexpr int Mouse1 = 324;
constexpr int Mouse2 = 325;
constexpr int Count = 512;
}  // namespace keys

// Touches change only through touch_down, touch_move, touch_up and cancel_touches, called
// between begin_frame and the frame by the platform, an input script or a test. Every reader
// sees each touch in one phase per frame:
// - A finger that goes down is Began this frame; moves and ups of a finger that is not down
//   are ignored, and a down of a finger already down is a move.
// - A move adds to the frame's deltaPosition (a touch that began this frame keeps a delta of 0
//   and follows the finger); a move to where the touch already is changes nothing.
// - A finger that goes down and up within one frame is Began in this frame and Ended in the
//   next, so every reader sees both the press and the release. Likewise a finger that lifts
//   and goes down again within one frame is Ended in this frame and Began in the next: an
//   event that would give a touch a second phase in a frame waits for the next frame, and so
//   does every later event of that finger.
// - Ended and Canceled touches are gone at the next begin_frame; the others are Stationary
//   there until they move.
// - Positions that are not finite, and finger -1, are ignored.
// - At most kMaxTouches fingers are down at once (a frame's taps included); a new finger
//   beyond them is ignored, with one log line the first time, so however many taps a script
//   makes in one frame, every reader of the touches does bounded work for each.
class InputState {
public:
    static constexpr size_t kMaxTouches = 2048;

    const std::vector<Touch>& touches() const { return touches_; }
    int touch_count() const { return static_cast<int>(touches_.size()); }
    // The touch of that finger this frame, if any.
    const Touch* find_touch(int finger) const;
    // True while the finger's id is in use: it has a touch this frame (ending ones included)
    // or a change waiting for the next frame. The platform gives new fingers only free ids.
    bool finger_in_use(int finger) const;
    bool key_down(int code) const { return in_range(code) && down_[code]; }
    bool key_up(int code) const { return in_range(code) && up_[code]; }
    bool key_held(int code) const { return in_range(code) && held_[code]; }
    // Mouse wheel steps this frame (positive away from the player).
    float scroll() const { return scroll_; }

    int screen_width = 1280;
    int screen_height = 720;
    std::string device_model = "Linux PC";
    std::string system_language = "English";
    // The screen takes touches (a phone or a tablet, or a touch screen on a desktop): texts
    // that tell the player what to do say "tap" and "pinch" rather than "click" and "wheel".
    // Set by the platform; a first real touch sets it too.
    bool touch_screen = false;

    // Filled by the platform, a script or a test once per frame:
    void
    begin_frame();  // clears this frame's key edges, ends finished touches, applies waiting ones
    void press_key(int code);
    void release_key(int code);
    void touch_down(int finger, Vec2 position);
    void touch_move(int finger, Vec2 position);
    void touch_up(int finger);
    // Every held touch is Canceled at once (the application leaves); waiting changes are dropped.
    void cancel_touches();
    // Every touch is canceled and every key let go of, as part of the next begin_frame (after
    // it, before the frame's own events): the first frame after a rewind, whose input the
    // platform begins and fills in one go.
    void release_all_at_next_frame() { releaseAll_ = true; }
    void add_scroll(float steps) { scroll_ += steps; }

private:
    struct TouchChange {
        enum class Kind { Down, Move, Up } kind;
        int finger;
        Vec2 position;
    };
    static bool in_range(int code) { return code >= 0 && code < keys::Count; }
    Touch* find(int finger);
    bool waiting(int finger) const;
    static void move_to(Touch& t, Vec2 position);
    std::vector<Touch> touches_;
    std::vector<TouchChange> waiting_;  // for the next frame, in the order they came
    bool down_[keys::Count] = {};
    bool up_[keys::Count] = {};
    bool held_[keys::Count] = {};
    float scroll_ = 0.0f;
    bool releaseAll_ = false;
    bool saidFull_ = false;
};

}  // namespace eng
