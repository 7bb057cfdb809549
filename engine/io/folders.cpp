/*
 * Tests for folders and makes them through the error_code overloads of std::filesystem, so a
 * failed call throws no filesystem_error.
 */
#include "engine/io/folders.h"

#include <filesystem>
#include <system_error>

namespace eng {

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
    // Decided by the disk, not by create_directories, which returns false for a folder already
    // there.
    if (folder_exists(path))
        return true;
    error = "cannot make folder " + path + (ec ? ": " + ec.message() : "");
    return false;
}

}  // namespace eng
