// The line between the engine and the libraries it wraps holds in the build, not only in the
// sources: game code compiles without their include folders, and only files in a private
// folder of the engine include their headers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/io/registry.h"

namespace {

namespace fs = std::filesystem;

// Include folders and headers of the libraries the engine keeps to itself.
const char* const kPrivateLibraries[] = {"SDL2", "imgui", "bullet", "epoxy", "GL/", "stb"};

// A plain, case-sensitive substring search, so it serves both callers: a compiler's include folder
// such as "/usr/include/SDL2" and a header name such as "GL/gl.h" match wherever the library's
// name stands in them.
bool names_private_library(const std::string& text) {
    for (const char* library : kPrivateLibraries)
        if (text.find(library) != std::string::npos)
            return true;
    return false;
}

TEST(Boundary, GameCodeCompilesWithoutTheWrappedLibrariesIncludeFolders) {
    std::ifstream in(fs::path(ORBIT_BUILD_DIR) / "compile_commands.json");
    ASSERT_TRUE(in) << "the build writes compile_commands.json";
    // With exceptions off, broken JSON gives a discarded value rather than a throw, and the
    // is_array check below then fails the test.
    const eng::Json commands = eng::Json::parse(in, nullptr, false);
    ASSERT_TRUE(commands.is_array());
    int gameFiles = 0;
    for (const eng::Json& entry : commands) {
        const std::string file = entry.value("file", "");
        // Taken relative to the source folder, so the prefix test below does not depend on where
        // the checkout lies; rfind with position 0 asks whether the path starts with the text.
        const std::string source = fs::relative(file, ORBIT_SOURCE_DIR).string();
        if (source.rfind("Scripts/", 0) != 0 && source.rfind("Scriptable Objects/", 0) != 0)
            continue;
        ++gameFiles;
        std::istringstream command(entry.value("command", ""));
        for (std::string word, folder; command >> word;) {
            // The folder may be the next word ("-I dir", "-isystem dir") or joined to its flag
            // ("-Idir", where substr(2) drops the flag). Other words are skipped.
            if (word == "-isystem" || word == "-I")
                command >> folder;
            else if (word.rfind("-I", 0) == 0)
                folder = word.substr(2);
            else
                continue;
            EXPECT_FALSE(names_private_library(folder)) << source << " is compiled with " << folder;
        }
    }
    // Without a least count, a renamed folder or an empty command list would leave nothing to
    // check and the test would still pass.
    EXPECT_GT(gameFiles, 20);
}

TEST(Boundary, OnlyPrivateEngineFilesIncludeTheWrappedLibraries) {
    int headers = 0;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(ORBIT_SOURCE_DIR) / "engine")) {
        const fs::path& path = entry.path();
        if (path.extension() != ".h")
            continue;
        // The relative path keeps a "/private/" in the checkout's own location from excusing every
        // header.
        const std::string relative = fs::relative(path, ORBIT_SOURCE_DIR).string();
        if (relative.find("/private/") != std::string::npos)
            continue;
        ++headers;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const size_t hash = line.find_first_not_of(" \t");
            if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0)
                continue;
            // For #include <SDL2/SDL.h> at the start of a line, open is 9 and close is 20, so the
            // header is the 10 characters between them.
            const size_t open = line.find_first_of("<\"", hash + 8);
            const size_t close = line.find_first_of(">\"", open + 1);
            const std::string header = line.substr(open + 1, close - open - 1);
            EXPECT_FALSE(names_private_library(header)) << relative << " includes " << header;
        }
    }
    EXPECT_GT(headers, 20);
}

}  // namespace
