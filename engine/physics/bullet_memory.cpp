#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/block_pool.h"
#include "engine/core/stage_memory.h"

namespace eng::bullet_memory {

namespace {

// Bullet frees without a size, so each block starts with its own, keeping what follows
// 16-byte aligned. Bullet carves its aligned allocations out of these, as with its default
// allocator.
struct alignas(BlockPool::kAlignment) Header {
    size_t bytes = 0;  // the whole block, this header included
};

// Never destroyed: Bullet objects in static storage may free their memory after main returns.
BlockPool& pool() {
    // Blocks up to 1 MiB are kept: every shape, algorithm and manifold, and the pair, body and
    // solver arrays of a scene of several thousand bodies.
    static BlockPool* const p = [] {
        stage_memory::Outside outside;  // serves what is made outside a stage
        return new BlockPool(size_t{1} << 20);
    }();
    return *p;
}

void* bullet_alloc(size_t size) {
    const size_t bytes = sizeof(Header) + size;
    auto* h = new (pool().take(bytes)) Header{bytes};
    return h + 1;
}

void bullet_free(void* p) {
    if (!p)
        return;
    Header* h = static_cast<Header*>(p) - 1;
    pool().give_back(h, h->bytes);
}

bool gInstalled = false;

}  // namespace

void install() {
    if (gInstalled)
        return;
    gInstalled = true;
    pool();
    btAlignedAllocSetCustom(bullet_alloc, bullet_free);
}

bool installed() {
    return gInstalled;
}

}  // namespace eng::bullet_memory
