#pragma once
// The preferences store: named strings that outlive the application, kept as one JSON object
// of string values in `preferences.json` of one folder (the desktop's configuration folder of
// the game, see folders.h). The engine makes one and offers it as a world service.
//
// It reads the file once, when it is made (or again on load()), and writes it only in save().
// Between the two every get and set works on memory. A caller may rely on this:
//  - A missing file is an empty store. A file that is not a JSON object of strings (broken,
//    cut short, empty, over kMaxFileBytes, not a regular file) is moved aside under a new name
//    that never replaces another file (`preferences.json.corrupt-YYYYMMDD-HHMMSS[-N]`), with one
//    log line naming both paths, and the store starts empty. Nothing the player had is deleted.
//  - save() replaces the file atomically: a temporary file in the same folder is written
//    whole, flushed to the disk, renamed over the old file and the folder flushed, so a crash
//    at any moment leaves the complete old file or the complete new one. A failed save returns
//    false with the reason, leaves the old file whole and leaves no temporary file behind. The
//    temporaries a killed save left are removed when a store is made (those of this user not
//    written for ten seconds and held by no save).
//  - The file is compact JSON, and a save that would make it larger than kMaxFileBytes (which
//    the next start would refuse) is refused, keeping the old file. Only a regular file (or
//    nothing) is replaced.
//  - save() writes nothing while the stored strings equal, byte for byte, those last read or
//    written: setting a value to what it already holds, or back again, costs no write.
//  - With no folder (empty), the store keeps its strings in memory and never touches a disk.
// Main thread only; every read and write is synchronous.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace eng {

class Preferences {
public:
    // Files larger than this are not read (a stray file, a device): they are moved aside.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr const char* kFileName = "preferences.json";

    // Reads `folder`/preferences.json; an empty folder makes a store in memory only.
    explicit Preferences(std::string folder);

    // Reads the file again, in place of everything held now. False when a file was there but
    // could not be used (it was moved aside and logged); the store is empty then.
    bool load();

    // The string under `key`, or `fallback` when there is none.
    std::string get_string(const std::string& key, const std::string& fallback = "") const;
    void set_string(const std::string& key, std::string value);
    bool has_key(const std::string& key) const;
    void delete_key(const std::string& key);

    // Writes the file if anything changed since the last load or save; true when the file
    // holds the store afterwards (or there is no folder), else false with the reason in `error`.
    bool save(std::string& error);

    // Copies the file as it is on disk now to a name beside it that replaces nothing (the
    // name moved-aside files get), for a caller that found a stored value it cannot read and
    // will overwrite it. The copy's path in `kept`; false with the reason when nothing is
    // there to copy or the copy failed.
    // When no copy can be kept, the file is the only place its text is: later saves refuse
    // (with the reason), so it is not overwritten in this run.
    bool keep_copy(std::string& kept, std::string& error);

    // The file this store reads and writes ("" for a store in memory only).
    const std::string& path() const { return path_; }
    // Files written by save() since the store was made.
    int writes() const { return writes_; }

    // Test seam: every later save (and kept copy) writes at most `bytes` bytes of its file and
    // then fails as a full disk would; nullopt writes normally again.
    void fail_writes_after(std::optional<size_t> bytes) { writeLimit_ = bytes; }

    // Reads the text of a preferences file: true with its strings, or false with an empty
    // `out` and the reason in `why`. Serialise() gives the text save() writes; parse() reads
    // it back to the same strings.
    using Values = std::map<std::string, std::string>;
    static bool parse(const std::string& text, Values& out, std::string& why);
    static std::string serialise(const Values& values);

private:
    bool write_file(const std::string& text, std::string& error);

    std::string folder_;
    std::string path_;
    Values values_;
    Values onDisk_;  // what the file holds as far as this store knows: last read or written
    // Set when a bad file could not be moved aside: saving would destroy it, so saves refuse.
    std::string refuseSaves_;
    int writes_ = 0;
    std::optional<size_t> writeLimit_;
};

}  // namespace eng
