#include "engine/io/preferences.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"

namespace eng {
namespace {

// Closes a file descriptor when it goes out of scope.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string errno_text() {
    return std::strerror(errno);
}

// Reads the file as every file is read (files.h); `why` without the path, which the caller
// names itself.
bool read_store_file(const std::string& path, size_t maxBytes, std::string& out, std::string& why,
                     bool& missing) {
    ReadFailure failure = ReadFailure::None;
    const bool ok = read_regular_file(path, maxBytes, out, why, &failure);
    missing = failure == ReadFailure::Missing;
    if (!ok && why.rfind(path + ": ", 0) == 0)
        why.erase(0, path.size() + 2);
    if (!ok && (why.rfind("not ", 0) == 0 || why.rfind("larger ", 0) == 0))
        why = "is " + why;
    return ok;
}

// Writes all of `text`, or at most `limit` bytes and then fails with ENOSPC.
bool write_all(int fd, const std::string& text, const std::optional<size_t>& limit) {
    const size_t allowed = limit ? std::min(*limit, text.size()) : text.size();
    size_t done = 0;
    while (done < allowed) {
        const ssize_t n = ::write(fd, text.data() + done, allowed - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (done < text.size()) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

// The local time to the second, as 20261230-071502.
std::string time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Names for a file put aside: path.corrupt-STAMP, then path.corrupt-STAMP-2, -3...
std::string aside_name(const std::string& path, const std::string& stamp, int n) {
    return path + ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
}
constexpr int kMaxAsideNames = 1000;
// A temporary file unchanged this long is no save's any more (a save takes milliseconds).
constexpr std::time_t kStaleSeconds = 10;

// Renames `path` to the first free aside name; never replaces a file that is there.
bool move_aside(const std::string& path, std::string& moved, std::string& error) {
    const std::string stamp = time_stamp();
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string name = aside_name(path, stamp, n);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            moved = name;
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS) {
            error = errno_text();
            return false;
        }
        // A file system without the no-replace rename: a new link fails on a name in use too.
        if (::link(path.c_str(), name.c_str()) == 0) {
            ::unlink(path.c_str());
            moved = name;
            return true;
        }
        if (errno != EEXIST) {
            error = errno_text();
            return false;
        }
    }
    error = "every name for it is taken";
    return false;
}

// Removes the temporary files of saves that never finished (the process was killed between
// making one and renaming it): regular files of this user named as save() names them, that
// no save holds locked and that have not changed for a while. Returns how many went.
int remove_stale_temporaries(const std::string& folder) {
    const std::string prefix = std::string(Preferences::kFileName) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        FileCloser file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
        struct stat info {};
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || now - info.st_mtime < kStaleSeconds)
            continue;
        if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;  // a save is writing it now
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

Preferences::Preferences(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty()) {
        path_ = folder_ + "/" + kFileName;
        if (const int removed = remove_stale_temporaries(folder_); removed > 0)
            log("Preferences: removed {} temporary file{} of saves that did not finish in {}",
                removed, removed == 1 ? "" : "s", folder_);
    }
    load();
}

bool Preferences::load() {
    stage_memory::Outside outside;  // the store outlives the stage
    values_.clear();
    onDisk_.clear();
    refuseSaves_.clear();
    if (path_.empty())
        return true;
    std::string text, why;
    bool missing = false;
    if (read_store_file(path_, kMaxFileBytes, text, why, missing) && parse(text, values_, why)) {
        onDisk_ = values_;
        return true;
    }
    if (missing)
        return true;  // first start: nothing stored yet
    std::string moved, error;
    if (move_aside(path_, moved, error)) {
        log("Preferences: {} {}; moved aside to {}; starting with no stored preferences", path_,
            why, moved);
    } else {
        refuseSaves_ = path_ + " " + why + " and could not be moved aside (" + error +
                       "); it is not saved over";
        log("Preferences: {}; starting with no stored preferences", refuseSaves_);
    }
    return false;
}

std::string Preferences::get_string(const std::string& key, const std::string& fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Preferences::set_string(const std::string& key, std::string value) {
    stage_memory::Outside outside;  // the store outlives the stage
    values_[key].assign(value);     // a copy made here: the caller's may be the stage's
}

bool Preferences::has_key(const std::string& key) const {
    return values_.count(key) != 0;
}

void Preferences::delete_key(const std::string& key) {
    stage_memory::Outside outside;  // the store outlives the stage
    values_.erase(key);
}

bool Preferences::save(std::string& error) {
    stage_memory::Outside outside;  // the store outlives the stage
    if (path_.empty() || values_ == onDisk_)
        return true;
    if (!refuseSaves_.empty()) {
        error = refuseSaves_;
        return false;
    }
    std::string why;
    if (!make_folders(folder_, why)) {
        error = "Preferences: " + path_ + " cannot be written: " + why;
        return false;
    }
    // A file the next start would refuse is never written.
    const std::string text = serialise(values_);
    if (text.size() > kMaxFileBytes) {
        error = "Preferences: " + path_ + " not saved: it would take " +
                std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(kMaxFileBytes) +
                " a preferences file may be; the file there is left as it was";
        return false;
    }
    if (!write_file(text, why)) {
        error = "Preferences: " + path_ + " cannot be written (" + why +
                "); the file there is left as it was";
        return false;
    }
    onDisk_ = values_;
    ++writes_;
    file_written(path_);
    return true;
}

bool Preferences::write_file(const std::string& text, std::string& error) {
    std::string temp = path_ + ".tmp-XXXXXX";
    FileCloser file{::mkostemp(temp.data(), O_CLOEXEC)};
    if (file.fd < 0) {
        error = "cannot make a temporary file: " + errno_text();
        return false;
    }
    // Until the rename the temporary file is ours to remove; the old file is not touched.
    const auto fail = [&](const char* what) {
        error = std::string(what) + ": " + errno_text();
        ::unlink(temp.c_str());
        return false;
    };
    // Held while it is written: a start meanwhile sees it is no leftover (see load()).
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
        return fail("locking the temporary file failed");
    if (!write_all(file.fd, text, writeLimit_))
        return fail("writing failed");
    if (::fsync(file.fd) != 0)
        return fail("flushing to the disk failed");
    // Only a regular file is replaced (one moved aside at start may have come back as
    // something else since).
    std::string notHere;
    if (!check_output_file(path_, "", notHere)) {
        ::unlink(temp.c_str());
        error = notHere;
        return false;
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0)
        return fail("closing failed");
    if (::rename(temp.c_str(), path_.c_str()) != 0)
        return fail("renaming over the old file failed");
    // The rename itself is durable once the folder is flushed.
    FileCloser folder{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0 || ::fsync(folder.fd) != 0) {
        error = "flushing the folder failed: " + errno_text();
        return false;
    }
    return true;
}

bool Preferences::keep_copy(std::string& kept, std::string& error) {
    if (path_.empty()) {
        error = "the preferences are kept in memory only";
        return false;
    }
    std::string text, why;
    bool missing = false;
    if (!read_store_file(path_, kMaxFileBytes, text, why, missing)) {
        error = path_ + " " + why;
        return false;
    }
    // Without a copy, the file is the only place the player's text is: it is not saved over.
    const auto refuse = [&](std::string reason) {
        error = std::move(reason);
        refuseSaves_ = path_ + " holds what could not be read and no copy of it could be kept (" +
                       error + "); it is not saved over";
        return false;
    };
    const std::string stamp = time_stamp();
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string name = aside_name(path_, stamp, n);
        FileCloser file{::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
        if (file.fd < 0 && errno == EEXIST)
            continue;
        if (file.fd < 0 || !write_all(file.fd, text, writeLimit_) || ::fsync(file.fd) != 0) {
            std::string reason = name + " cannot be written: " + errno_text();
            ::unlink(name.c_str());
            return refuse(std::move(reason));
        }
        kept = name;
        return true;
    }
    return refuse("every name for a copy of " + path_ + " is taken");
}

bool Preferences::parse(const std::string& text, Values& out, std::string& why) {
    out.clear();
    if (text.empty()) {
        why = "is empty";
        return false;
    }
    Json json;
    if (!parse_json(text, kFileName, json, why)) {
        // "preferences.json: not valid JSON (...)": the caller names the file itself.
        why.erase(0, std::strlen(kFileName) + 2);
        why = "is " + why;
        return false;
    }
    if (!json.is_object()) {
        why = "is not a JSON object";
        return false;
    }
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            out.clear();
            why = "holds a value that is not a string, under " +
                  Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
            return false;
        }
        out[key] = value.get<std::string>();
    }
    return true;
}

std::string Preferences::serialise(const Values& values) {
    Json json = Json::object();
    for (const auto& [key, value] : values)
        json[key] = value;
    // Compact, so the file is no larger than its strings need. Text that is not UTF-8 would
    // make the writer throw; it is stored with replacements.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace eng
