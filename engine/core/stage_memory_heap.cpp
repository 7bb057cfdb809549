// The stage's memory where the system reserves no address space (a WebAssembly page, for one):
// no reservation is made, and the region is one block of the ordinary heap instead.

#include "engine/core/stage_memory_platform.h"

namespace eng::stage_memory::platform {

void* reserve_space(size_t) {
    return nullptr;
}

bool commit(void*, size_t) {
    return false;
}

void release_space(void*, size_t) {}

bool tracks_writes() {
    return false;
}

size_t page_size() {
    return 4096;
}

bool protect(void*, size_t, bool) {
    return false;
}

void on_write_fault(bool (*)(void*)) {}

}  // namespace eng::stage_memory::platform
