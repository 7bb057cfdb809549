#include <emscripten.h>

#include <string>

#include "engine/io/folders.h"

namespace eng {

// The page mounts the browser's lasting storage over the configuration folder before the game
// starts (web/shell.js); the data folder lives in memory.
std::string config_folder() {
    return "/orbit/config";
}
std::string data_folder() {
    return "/orbit/data";
}

void file_written(const std::string& path) {
    // clang-format off
    EM_ASM({
        if (Module.orbitFileWritten) Module.orbitFileWritten(UTF8ToString($0));
    }, path.c_str());
    // clang-format on
}

}  // namespace eng
