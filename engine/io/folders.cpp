#include "engine/io/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace eng {
namespace {

constexpr const char* kAppFolder = "orbit-sandbox";

// $VARIABLE/orbit-sandbox, else $HOME/fallback/orbit-sandbox, else "".
std::string desktop_folder(const char* variable, const char* fallback) {
    const char* base = std::getenv(variable);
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

bool folder_exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool make_folders(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no folder to make (neither the desktop's folder variable nor HOME is set)";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (folder_exists(path))
        return true;
    error = "cannot make folder " + path + (ec ? ": " + ec.message() : "");
    return false;
}

}  // namespace eng
