/*
 * Works out the desktop's two folders from the environment afresh on each call, without touching
 * the disk.
 */
#include <cstdlib>
#include <string>

#include "engine/io/folders.h"

namespace eng {

namespace {

constexpr const char* kAppFolder = "orbit-sandbox";

// $VARIABLE/orbit-sandbox, else $HOME/fallback/orbit-sandbox, else "".
std::string desktop_folder(const char* variable, const char* fallback) {
    const char* base = std::getenv(variable);
    // A relative or empty value fails this test like an unset one: with XDG_CONFIG_HOME "conf" and
    // HOME /home/a the answer is /home/a/.config/orbit-sandbox.
    if (base && base[0] == '/')
        return std::string(base) + "/" + kAppFolder;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + fallback + "/" + kAppFolder;
    return {};
}

}  // namespace

std::string config_folder() {
    return desktop_folder("XDG_CONFIG_HOME", ".config");
}
std::string data_folder() {
    return desktop_folder("XDG_DATA_HOME", ".local/share");
}

void file_written(const std::string&) {}  // the disk keeps it

}  // namespace eng
