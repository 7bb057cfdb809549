/*
 * Reads whole regular files under a size cap and checks paths before they are used. The reader
 * opens first and then examines the open descriptor, so a folder, pipe or device is turned away
 * before any byte is read; its failures pass through one helper that sets the reason, the message
 * and an empty result. The output check and the identity lookup work from the path alone and open
 * nothing. The stop callback is the only state shared between calls.
 */
#include "engine/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace eng {

namespace {

// Atomic because it may be set while a read is running. Null means reads are never stopped.
std::atomic<bool (*)()> g_readStop{nullptr};

// Closes the descriptor on every return path of the reader; -1, what a failed open yields, is left
// alone.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// What a file that is not a regular one is, for a message.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// "a/b.json" gives "a", "b.json" gives "." and "/b.json" gives "/", so the result is never empty
// for a path with a file name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void set_read_stop(bool (*stopped)()) {
    g_readStop.store(stopped);
}

bool read_regular_file(const std::string& path, size_t maxBytes, std::string& out,
                       std::string& error, ReadFailure* failure) {
    out.clear();
    ReadFailure ignored;
    ReadFailure& why = failure ? *failure : ignored;
    why = ReadFailure::None;
    // Returns false so that a caller can return it directly, and drops what was read so far, so a
    // failure never hands back part of a file.
    auto fail = [&](ReadFailure kind, const std::string& reason) {
        why = kind;
        error = path + ": " + reason;
        out.clear();
        return false;
    };
    // Opened without blocking: a FIFO with no writer would otherwise hold the open for good.
    FileCloser file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        // ENOTDIR counts as missing too: in "a.txt/b" with a.txt a plain file, no b can exist.
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return fail(missing ? ReadFailure::Missing : ReadFailure::Unreadable,
                    std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the checks below hold for the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0)
        return fail(ReadFailure::Unreadable,
                    std::string("cannot be read (") + std::strerror(errno) + ")");
    if (S_ISDIR(info.st_mode))
        return fail(ReadFailure::NotRegular, "is a folder, not a file");
    if (!S_ISREG(info.st_mode))
        return fail(ReadFailure::NotRegular,
                    std::string("not a regular file (") + kind_of(info.st_mode) + ")");
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    // A file of exactly maxBytes is accepted.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        return fail(ReadFailure::TooLarge, tooLarge);
    // Read to the end, not to the size seen: the file may grow or shrink meanwhile, so one
    // byte past the cap is asked for to notice.
    out.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        // Asked before every block, so a stop takes effect after at most one more read, and also
        // when a signal interrupts a read and the loop comes round again.
        if (bool (*stopped)() = g_readStop.load(); stopped && stopped())
            return fail(ReadFailure::Stopped, "reading stopped (the run is ending)");
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ReadFailure::Unreadable,
                        std::string("cannot be read (") + std::strerror(errno) + ")");
        if (n == 0)
            return true;
        out.append(buffer, static_cast<size_t>(n));
        // Checked after each block, so the text can pass the cap by at most one buffer (65,536
        // bytes) before the read fails.
        if (out.size() > maxBytes)
            return fail(ReadFailure::TooLarge, tooLarge);
    }
}

// Only looks: the file is neither created nor opened. A path passes if it names a regular file or
// nothing yet, and its folder exists and can be written.
bool check_output_file(const std::string& path, const std::string& what, std::string& error) {
    const std::string named = what.empty() ? path : what + " " + path;
    if (path.empty()) {
        error = what + ": no file named";
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = named + ": is a folder, not a file";
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            error = named + ": is " + kind_of(info.st_mode) +
                    ", not a regular file; only a regular file is written over";
            return false;
        }
    } else if (errno != ENOENT) {
        error = named + ": cannot be examined (" + std::strerror(errno) + ")";
        return false;
    }
    const std::string folder = folder_of(path);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        error = named + ": the folder " + folder + " does not exist";
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        error = named + ": the folder " + folder + " cannot be written";
        return false;
    }
    return true;
}

// An existing file is known by device and inode, so links and different spellings agree. One not
// there yet is known by its folder's device and inode plus its name: "out.txt" and "./out.txt" get
// the same values. With no name after the last slash, or no such folder, the identity is returned
// without being marked known.
FileIdentity FileIdentity::of(const std::string& path) {
    FileIdentity id;
    struct stat info {};
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.known = true;
        return id;
    }
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || ::stat(folder_of(path).c_str(), &info) != 0)
        return id;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.name = name;
    id.known = true;
    return id;
}

// Refuses ".." anywhere, even inside a name such as "a..b". Only the text is examined, not the
// disk, so symbolic links are not followed.
bool is_contained_path(const std::string& relative) {
    return !relative.empty() && relative.front() != '/' && relative.find("..") == std::string::npos;
}

}  // namespace eng
