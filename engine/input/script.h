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
//                       (a name no active control has is logged once and skipped)
//   80 press mouse1     key down and held until "release" (a recorded game's keys)
//   90 release mouse1
//    0 screen 1920 1080 the screen (the window's drawable area) is this many pixels from now on
//    0 dt 0.0166667     frames from this one on last this many seconds (a recorded game's
//                       real frame times); frames before the first such line take the run's own
//
// Lines end at LF, CR or CR LF alike.
//
// A recorded game opens with the record's header line ("# Orbit Sandbox record: ..."), names
// its scene and seed in comment lines before its first event, "# scene blue_marble" and
// "# seed 11", and ends with "# end after 3600 frames"; scene(), seed() and frames() read
// them. A record without its end line (the run that made it was killed) plays to the last
// frame its lines name, and a last line without its line end, which such a run may have
// left half written, is left out (cut_short() tells both).
//
// Limits: a script is a regular file of at most kMaxScriptBytes; frames run from 0 to
// kMaxScriptFrame; scripted fingers are 0 to kMaxScriptFinger (500, 501 and 502 stand for the
// desktop mouse and wheel pinch; taps use ids above the range, so they never meet a scripted
// finger); positions are finite pixels within kMaxScriptCoordinate of the origin; a frame time
// is finite, above 0 and at most Time::kMaxFrameTime (1/3 s); a screen is 1 to
// kMaxScriptScreen pixels each way. Touches follow InputState's rules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/stage_memory.h"
#include "engine/core/world.h"

namespace eng {

constexpr size_t kMaxScriptBytes = 16u << 20;  // 16 MiB
constexpr long kMaxScriptFrame = 999'999'999;
constexpr int kMaxScriptFinger = 999;
constexpr float kMaxScriptCoordinate = 1.0e6f;
constexpr int kMaxScriptScreen = 16384;
// How a record's first line begins.
constexpr const char* kRecordHeader = "# Orbit Sandbox record";

class InputScript {
public:
    struct Event {
        long frame = 0;
        // Release_All lets go of every held finger and key at once; no script line says it (a
        // rewound stage uses it, see StageHistory).
        enum class Kind {
            Down,
            Move,
            Up,
            Key,
            Pause,
            Resume,
            Tap,
            Press,
            Release,
            Screen,
            Release_All
        } kind = Kind::Key;
        int finger = 0;
        Vec2 position{0.0f};  // for Screen: the width and height in pixels
        int key = 0;
        std::string name;  // object name for taps
        int line = 0;
    };
    struct FrameTime {
        long frame = 0;
        float seconds = 0.0f;
    };

    // Reads and parses a script file; false with "file: reason" when it cannot be read, is not
    // a regular file or is too large, and with "file:line: reason" for the first bad line.
    bool load(const std::string& path, std::string& error);
    // Parses a script's text; `source` names it in errors. Nothing is kept on an error.
    bool parse(const std::string& text, const std::string& source, std::string& error);

    // Takes events already made (a stage's kept input) in place of parsed ones, ordered by
    // frame as given.
    void assign(std::vector<Event> events);

    // Applies the events of `frame` (and releases of last frame's keys) to the world's input,
    // after InputState::begin_frame. Pause and resume reach the world's components. Each event
    // is also noted in the world's InputJournal, when it has one, as what the player did.
    void apply(long frame, World& world);

    const std::vector<Event>& events() const { return events_; }

    // The frame times the script carries ("dt" lines), and the length of a frame by them:
    // that of the last line at or before the frame, `otherwise` before the first.
    bool has_frame_times() const { return !frameTimes_.empty(); }
    float frame_time(long frame, float otherwise) const;
    const std::vector<FrameTime>& frame_times() const { return frameTimes_; }

    // The scene and seed a recorded game names in its first comment lines; empty if none.
    const std::string& scene() const { return scene_; }
    std::optional<uint64_t> seed() const { return seed_; }
    // The frames a recorded game played, from its end line; for a record without one, up to
    // the last frame its lines name; none for a script that is no record and has no end line.
    std::optional<long> frames() const { return frames_; }
    // Whether the script is a record that lacks its end line.
    bool cut_short() const { return cutShort_; }

    // The script line of an event at a frame ("12 down 0 640 360"); empty for an event no line
    // can say (Release_All, a key without a name).
    static std::string line_of(long frame, const Event& event);
    static std::string frame_time_line(long frame, float seconds);

private:
    std::vector<Event> events_;
    std::vector<FrameTime> frameTimes_;
    std::string scene_;
    std::optional<uint64_t> seed_;
    std::optional<long> frames_;
    bool cutShort_ = false;
    std::vector<int> keysToRelease_;
    // Names of controls a tap found missing, each logged once.
    std::vector<std::string> missingTaps_;
    std::vector<int> tapFingersToRelease_;
    size_t next_ = 0;
};

// The key code of a key name: "a".."z", "0".."9", "escape", "space", "return", "backspace",
// "tab", "mouse0".."mouse2"; -1 if unknown.
int key_code_from_name(const std::string& name);
// The name of a key code, as key_code_from_name reads it; empty for a code with no name.
std::string key_name(int code);

// What the frame's input sources did, in the order they did it, while something keeps it (a
// record file, a stage kept for rewinding). Provided as a world service by whoever records;
// the platform input and input scripts add to it.
class InputJournal {
public:
    // A copy of its own: the event may have been made in the stage's memory.
    void add(const InputScript::Event& event) {
        stage_memory::Outside outside;
        events_.push_back(event);
    }
    const std::vector<InputScript::Event>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<InputScript::Event> events_;
};

}  // namespace eng
