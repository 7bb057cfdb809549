// The stage's memory on POSIX systems: address space reserved with no access, made readable and
// writable a step at a time as the stage grows (pages are taken by the system when first written).

#include <sys/mman.h>

#include "engine/core/stage_memory_platform.h"

namespace eng::stage_memory::platform {

void* reserve_space(size_t bytes) {
    void* base =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

bool commit(void* at, size_t bytes) {
    return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void release_space(void* at, size_t bytes) {
    munmap(at, bytes);
}

}  // namespace eng::stage_memory::platform
