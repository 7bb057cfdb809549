#pragma once
// Writes a game as it is played into an input script (a record file) that plays it again:
//
//   # Orbit Sandbox record: orbit_sandbox --headless --input FILE plays this game again
//   # scene blue_marble
//   # seed 11
//   0 screen 1280 720
//   0 dt 0.016666668
//   0 down 500 640 360
//   ...
//   # end after 3600 frames
//
// Every frame's input changes go in as they came (touches, the mouse as finger 500, the wheel
// pinch as 501 and 502, key presses and releases, the application leaving and coming back,
// taps an input script made), stamped with the frame; a "dt" line whenever a frame's real
// length differs from the one before. The file is written as the run goes and handed to the
// system at least once a second of real time, so a run that dies still leaves every frame up
// to the last second; finish() writes the end line.
//
// The file holds whole lines only: lines are handed to the system in runs that end at a line
// end, and a write that fails part way (a full disk) is cut back to the last whole line, so
// every line in the file is one the recorder wrote whole. A record is written only over a
// regular file or where none is: a device, a FIFO, a socket or a folder at the path is refused
// before anything is written. A record never grows past what an input script may be
// (kMaxScriptBytes): one that would ends there, with its end line, and counts as failed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/script.h"

namespace eng {

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates (or replaces) the file and writes the header naming the scene and the seed, and
    // the screen the game starts with; false with "path: reason".
    bool open(const std::string& path, const std::string& scene, uint64_t seed, int screenWidth,
              int screenHeight, std::string& error);
    bool is_open() const { return fd_ >= 0; }

    // One frame: its input changes in order and its length in seconds.
    void frame(long frame, const std::vector<InputScript::Event>& events, float seconds);

    // Writes the end line and closes the file (also done on destruction); false when any
    // part of the record could not be written (logged once, naming the file).
    bool finish();
    // Whether writing the record failed: the file holds the lines up to the failure only.
    bool failed() const { return failed_; }

private:
    void write(const std::string& line);
    void flush();
    int fd_ = -1;
    std::string path_;
    std::string pending_;  // whole lines not yet handed to the system
    off_t written_ = 0;    // bytes of whole lines in the file
    float lastSeconds_ = -1.0f;
    long frames_ = 0;
    bool failed_ = false;
    bool warnedSkip_ = false;
    std::chrono::steady_clock::time_point lastFlush_{};
};

}  // namespace eng
