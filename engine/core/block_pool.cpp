#include "engine/core/block_pool.h"

#include <sanitizer/asan_interface.h>

#include "engine/core/stage_memory.h"

namespace eng {

namespace {
std::pmr::pool_options options_for(size_t largestKept) {
    std::pmr::pool_options o;
    o.largest_required_pool_block = largestKept;
    return o;
}
}  // namespace

BlockPool::BlockPool(size_t largestKept)
    : largestKept_(largestKept), pool_(options_for(largestKept)) {}

void* BlockPool::take(size_t bytes) {
    // The stage's memory keeps freed blocks by size itself, and its snapshots must hold them.
    if (stage_memory::in_stage())
        return stage_memory::take_block(bytes);
    void* block;
    {
        std::lock_guard lock(mutex_);
        block = pool_.allocate(bytes, kAlignment);
    }
    if (bytes <= largestKept_)
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    return block;
}

void BlockPool::give_back(void* block, size_t bytes) {
    if (!block)
        return;
    if (stage_memory::owns(block)) {
        stage_memory::give_block(block);
        return;
    }
    // Poisoned before the pool has it: a kept block stays poisoned while it waits, and a
    // larger one goes back to the heap, which marks it freed itself.
    if (bytes <= largestKept_)
        ASAN_POISON_MEMORY_REGION(block, bytes);
    std::lock_guard lock(mutex_);
    pool_.deallocate(block, bytes, kAlignment);
}

BlockPool& object_memory() {
    // Never destroyed: objects of a world still alive at program exit give their memory back
    // after static destruction has begun.
    static BlockPool* const pool = [] {
        stage_memory::Outside outside;  // serves what is made outside a stage
        return new BlockPool(64 * 1024);
    }();
    return *pool;
}

}  // namespace eng
