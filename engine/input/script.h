#pragma once
// Scripted input for headless runs and tests: one event a line, frames counted from 0,
// '#' starts a comment.
//
//   10 down 0 640 360   finger 0 goes down at pixel (640, 360), origin bottom-left
//   11 move 0 700 360
//   12 up 0
//   50 key o            key down this frame, up the next (letters, digits, escape, mouse0..2)
//   60 pause            the application goes to the background; "resume" brings it back
//   70 tap Launch_Button  presses the named control at its centre, lifts it the next frame
//
// Limits: a script is a regular file of at most kMaxScriptBytes; frames run from 0 to
// kMaxScriptFrame; scripted fingers are 0 to kMaxScriptFinger (500, 501 and 502 stand for the
// desktop mouse and wheel pinch; taps use ids above the range, so they never meet a scripted
// finger); positions are finite pixels within kMaxScriptCoordinate of the origin. Touches
// follow InputState's rules.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace eng {

constexpr size_t kMaxScriptBytes = 16u << 20;  // 16 MiB
constexpr long kMaxScriptFrame = 999'999'999;
constexpr int kMaxScriptFinger = 999;
constexpr float kMaxScriptCoordinate = 1.0e6f;

class InputScript {
public:
    struct Event {
        long frame = 0;
        enum class Kind { Down, Move, Up, Key, Pause, Resume, Tap } kind = Kind::Key;
        int finger = 0;
        Vec2 position{0.0f};
        int key = 0;
        std::string name;  // object name for taps
        int line = 0;
    };

    // Reads and parses a script file; false with "file: reason" when it cannot be read, is not
    // a regular file or is too large, and with "file:line: reason" for the first bad line.
    bool load(const std::string& path, std::string& error);
    // Parses a script's text; `source` names it in errors. Nothing is kept on an error.
    bool parse(const std::string& text, const std::string& source, std::string& error);

    // Applies the events of `frame` (and releases of last frame's keys) to the world's input,
    // after InputState::begin_frame. Pause and resume reach the world's components.
    void apply(long frame, World& world);

    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
    std::vector<int> keysToRelease_;
    std::vector<int> tapFingersToRelease_;
    size_t next_ = 0;
};

// The key code of a key name: "a".."z", "0".."9", "escape", "mouse0".."mouse2"; -1 if unknown.
int key_code_from_name(const std::string& name);

}  // namespace eng
