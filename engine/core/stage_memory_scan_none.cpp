// Where the program's globals cannot be listed, they are not looked through.

#include "engine/core/stage_memory_platform.h"

namespace eng::stage_memory::platform {

bool scan_globals(const void*, const void*, Found, void*) {
    return false;
}

std::string describe(const void*) {
    return "a global";
}

}  // namespace eng::stage_memory::platform
