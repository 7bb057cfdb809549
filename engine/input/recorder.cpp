#include "engine/input/recorder.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace eng {

namespace {
// An event a script line can say and the parser will take back: positions finite and in range.
bool recordable(const InputScript::Event& e) {
    using Kind = InputScript::Event::Kind;
    const bool touch = e.kind == Kind::Down || e.kind == Kind::Move || e.kind == Kind::Up;
    if (touch && (e.finger < 0 || e.finger > kMaxScriptFinger))
        return false;
    if (e.kind == Kind::Down || e.kind == Kind::Move)
        return std::isfinite(e.position.x) && std::isfinite(e.position.y) &&
               std::fabs(e.position.x) <= kMaxScriptCoordinate &&
               std::fabs(e.position.y) <= kMaxScriptCoordinate;
    return true;
}
}  // namespace

InputRecorder::~InputRecorder() {
    finish();
}

bool InputRecorder::open(const std::string& path, const std::string& scene, uint64_t seed,
                         int screenWidth, int screenHeight, std::string& error) {
    finish();
    file_ = std::fopen(path.c_str(), "we");
    if (!file_) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = path;
    failed_ = false;
    frames_ = 0;
    lastSeconds_ = -1.0f;
    write("# Orbit Sandbox record: orbit_sandbox --headless --input FILE plays this game again");
    write("# scene " + scene);
    write("# seed " + std::to_string(seed));
    InputScript::Event screen;
    screen.kind = InputScript::Event::Kind::Screen;
    screen.position = Vec2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    write(InputScript::line_of(0, screen));
    std::fflush(file_);
    lastFlush_ = std::chrono::steady_clock::now();
    return true;
}

void InputRecorder::write(const std::string& line) {
    if (!file_ || failed_ || line.empty())
        return;
    if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) {
        failed_ = true;
        log("{}: writing the record failed ({}); the rest of the game is not recorded", path_,
            std::strerror(errno));
    }
}

void InputRecorder::frame(long frame, const std::vector<InputScript::Event>& events,
                          float seconds) {
    if (!file_)
        return;
    if (seconds != lastSeconds_) {
        write(InputScript::frame_time_line(frame, seconds));
        lastSeconds_ = seconds;
    }
    for (const InputScript::Event& e : events) {
        const std::string line = recordable(e) ? InputScript::line_of(frame, e) : std::string();
        if (line.empty()) {
            if (!warnedSkip_)
                log("{}: frame {}: an input change no script line can say is left out", path_,
                    frame);
            warnedSkip_ = true;
            continue;
        }
        write(line);
    }
    frames_ = frame + 1;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= std::chrono::seconds(1)) {
        std::fflush(file_);
        lastFlush_ = now;
    }
}

void InputRecorder::finish() {
    if (!file_)
        return;
    write("# end after " + std::to_string(frames_) + " frames");
    if (std::fclose(file_) != 0 && !failed_)
        log("{}: writing the record failed ({})", path_, std::strerror(errno));
    file_ = nullptr;
}

}  // namespace eng
