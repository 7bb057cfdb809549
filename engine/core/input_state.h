#pragma once
// What the player did this frame, as the game reads it: touches, keys and the screen.
// The platform layer (or a test, or a script) fills it once at the start of every frame.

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

class InputState {
public:
    const std::vector<Touch>& touches() const { return touches_; }
    int touch_count() const { return static_cast<int>(touches_.size()); }
    bool key_down(int code) const { return in_range(code) && down_[code]; }
    bool key_up(int code) const { return in_range(code) && up_[code]; }
    bool key_held(int code) const { return in_range(code) && held_[code]; }
    // Mouse wheel steps this frame (positive away from the player).
    float scroll() const { return scroll_; }

    int screen_width = 1280;
    int screen_height = 720;
    std::string device_model = "Linux PC";
    std::string system_language = "English";

    // Filled by the platform, a script or a test once per frame:
    void begin_frame();  // clears this frame's key edges and ends finished touches
    void press_key(int code);
    void release_key(int code);
    void set_touches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    std::vector<Touch>& mutable_touches() { return touches_; }
    void add_scroll(float steps) { scroll_ += steps; }

private:
    static bool in_range(int code) { return code >= 0 && code < keys::Count; }
    std::vector<Touch> touches_;
    bool down_[keys::Count] = {};
    bool up_[keys::Count] = {};
    bool held_[keys::Count] = {};
    float scroll_ = 0.0f;
};

}  // namespace eng
