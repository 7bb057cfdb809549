/*
 * Records a game's input as the text lines of an input script. open() takes a regular file and
 * writes the heading, frame() adds what changed in each frame, and finish() adds the end line and
 * closes. Lines gather in pending_ and reach the file in flush(), which moves written_ on only
 * when a whole batch is in. Once failed_ is set, write(), flush() and frame() do nothing until
 * open() starts another record.
 */
#include "engine/input/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace eng {

namespace {
// An event a script line can say and the parser will take back: positions finite and in range.
bool recordable(const InputScript::Event& e) {
    using Kind = InputScript::Event::Kind;
    // An Up is judged by its finger alone, its position is not looked at; kinds other than touches
    // pass.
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
    // A record still open is ended and closed first, so its descriptor is not lost when fd_ is
    // replaced.
    finish();
    // Opened without blocking and without emptying it, so that whatever is there can be
    // looked at first: only a regular file is written over.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat info {};
    const bool examined = ::fstat(fd, &info) == 0;
    if (!examined || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
        // The message is built before close(), which may change errno.
        error = examined && !S_ISREG(info.st_mode)
                    ? path + ": not a regular file; only a regular file is written over"
                    : path + ": cannot be written (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    pending_.clear();
    written_ = 0;
    failed_ = false;
    frames_ = 0;
    // No real frame time is negative, so the first frame always writes its time line.
    lastSeconds_ = -1.0f;
    write(std::string(kRecordHeader) +
          ": orbit_sandbox --headless --input FILE plays this game again");
    write("# scene " + scene);
    write("# seed " + std::to_string(seed));
    InputScript::Event screen;
    screen.kind = InputScript::Event::Kind::Screen;
    screen.position = Vec2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    write(InputScript::line_of(0, screen));
    flush();
    lastFlush_ = std::chrono::steady_clock::now();
    return true;
}

void InputRecorder::write(const std::string& line) {
    if (fd_ < 0 || failed_ || line.empty())
        return;
    pending_ += line;
    pending_ += '\n';
}

void InputRecorder::flush() {
    if (fd_ < 0 || failed_ || pending_.empty())
        return;
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so a full disk is reported in its place.
            const int why = n == 0 ? ENOSPC : errno;
            // What got in ends part way through a line: the file goes back to its last whole one.
            if (::ftruncate(fd_, written_) != 0)
                log("{}: the record's last line could not be taken back ({})", path_,
                    std::strerror(errno));
            failed_ = true;
            log("{}: writing the record failed ({}); the rest of the game is not recorded", path_,
                std::strerror(why));
            pending_.clear();
            return;
        }
        done += static_cast<size_t>(n);
    }
    // Counted only once the batch is complete: with 1000 bytes written and 120 of the next 300 in
    // when an error comes, the file is cut back to 1000.
    written_ += static_cast<off_t>(done);
    pending_.clear();
}

void InputRecorder::frame(long frame, const std::vector<InputScript::Event>& events,
                          float seconds) {
    if (fd_ < 0 || failed_)
        return;
    // Where this frame's lines begin, so that they can be dropped together if they do not fit.
    const size_t before = pending_.size();
    // Frames of equal length share one line: times of 0.02, 0.02 and 0.03 give a line at the first
    // and the third.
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
    // A record stays one that a replay reads: with room left for its end line only, it ends
    // before this frame.
    constexpr size_t kEndLineRoom = 64;
    if (static_cast<size_t>(written_) + pending_.size() + kEndLineRoom > kMaxScriptBytes) {
        pending_.resize(before);
        write("# end after " + std::to_string(frames_) + " frames");
        flush();
        if (!failed_)
            log("{}: the record has reached the {} MiB an input script may be; it ends at frame "
                "{} and the rest of the game is not recorded",
                path_, kMaxScriptBytes >> 20, frames_);
        // Set after the flush, which would otherwise write nothing; it also keeps finish() from
        // adding a second end line, and makes it return false.
        failed_ = true;
        return;
    }
    // Frame numbers start at 0, so after frame 41 the end line says 42 frames.
    frames_ = frame + 1;
    const auto now = std::chrono::steady_clock::now();
    // Writing about once a second spares a system call per frame; a crash loses only the lines
    // since the last flush.
    if (now - lastFlush_ >= std::chrono::seconds(1)) {
        flush();
        lastFlush_ = now;
    }
}

bool InputRecorder::finish() {
    if (fd_ < 0)
        return !failed_;
    write("# end after " + std::to_string(frames_) + " frames");  // none after a failure
    flush();
    // close() can be the first to report a failed write, so its result counts too.
    if (::close(fd_) != 0 && !failed_) {
        failed_ = true;
        log("{}: writing the record failed ({})", path_, std::strerror(errno));
    }
    fd_ = -1;
    return !failed_;
}

}  // namespace eng
