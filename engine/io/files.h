#pragma once
// The game's files on disk, read and written the one way that no file can hang or harm:
//
//  - read_regular_file() is how every file the engine reads is opened (scenes, templates,
//    decks, layers, the build list, licences, sprites, textures, sounds, fonts, input scripts,
//    the preferences): without blocking (a FIFO never holds the open), examined with fstat on
//    the open file, read only if it is a regular file and no larger than the cap, and read in
//    pieces that give up once a stop has been asked for (set_read_stop), so SIGINT and SIGTERM
//    end a run whatever it was loading.
//  - check_output_file() says whether a file the game writes whole or replaces (a dump, a
//    record, the preferences) may go at a path: only over a regular file or where nothing is.
//    A device node, a FIFO, a socket or a folder there is refused, before anything is written.
//  - FileIdentity tells whether two paths name one file (device and inode, so hard links,
//    symbolic links and "./a" against "a" all count), also for a file not made yet.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace eng {

// Why a read failed; the text in `error` says it for a person.
enum class ReadFailure { None, Missing, NotRegular, TooLarge, Unreadable, Stopped };

// Reads the whole file at `path`, at most maxBytes of it; false with "path: reason" in
// `error` when it cannot be opened, is not a regular file (a folder, a FIFO, a device, a
// socket: refused before any byte is read), is larger, fails to read or a stop came meanwhile.
// `failure`, when given, says which.
bool read_regular_file(const std::string& path, size_t maxBytes, std::string& out,
                       std::string& error, ReadFailure* failure = nullptr);

// Asks `stopped` between the pieces of every read; a read gives up when it says true.
// Without one (the default) reads run to their end.
void set_read_stop(bool (*stopped)());

// Whether a file may be written at `path`: nothing is there, or a regular file (a symbolic
// link counts as what it names). False with "what path: reason", `what` naming the file for
// the player ("--dump"), for a folder, a device node, a FIFO or a socket, and for a path whose
// folder is missing or cannot be written.
bool check_output_file(const std::string& path, const std::string& what, std::string& error);

// A file by device and inode when it is there; else its folder's device and inode and its own
// name (two paths of a file about to be made match when they would make the same one).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty when the file is there
    bool known = false;

    static FileIdentity of(const std::string& path);
    bool same_as(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode &&
               name == other.name;
    }
};

// A name or path that stays below the content folder it is read from: not empty, not absolute
// and without ".." anywhere (the rule scene, template, deck, sprite, sound and texture names
// share).
bool is_contained_path(const std::string& relative);

}  // namespace eng
