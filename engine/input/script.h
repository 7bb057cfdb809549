#pragma once
// Scripted input for headless runs and tests: one event a line, frames counted from 0,
// '#' starts a comment.
//
//   10 down 0 640 360   finger 0 goes down at pixel (640, 360), origin bottom-left
//   11 move 0 700 360
//   12 up 0
//   50 key o            key down this frame, up the next (letters, digits, escape, mouse0..2)
//   60 pause            the application goes to the background; "resume" brings it back

#include <string>
#include <vector>

#include "engine/core/world.h"

namespace eng {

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

    // Parses a script; false with "file:line: reason" for the first bad line.
    bool load(const std::string& path, std::string& error);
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
