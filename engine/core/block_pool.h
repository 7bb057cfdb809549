#pragma once
// Memory blocks kept for reuse by size: a freed block waits in its size's pool and the next
// request of a similar size takes it, so something made and destroyed over and over (a
// spacecraft's parts, a break-up's pieces, Bullet's contact data) stops reaching the heap
// once the busiest moment has passed. Built on the standard library's pool resource; fresh
// memory comes from the global operator new. Safe to use from several threads.
//
// In an AddressSanitizer build a block is poisoned from the moment it is given back until it
// is taken again, so a use of freed memory is still reported.

#include <cstddef>
#include <memory_resource>
#include <mutex>

namespace eng {

class BlockPool {
public:
    // Blocks up to `largestKept` bytes are kept; larger ones go back to the heap when freed.
    explicit BlockPool(size_t largestKept);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // `bytes` of memory aligned to 16; never null (throws std::bad_alloc like operator new).
    void* take(size_t bytes);
    // Gives back a block taken with the same size.
    void give_back(void* block, size_t bytes);

    size_t largest_kept() const { return largestKept_; }

    static constexpr size_t kAlignment = 16;

private:
    std::mutex mutex_;
    size_t largestKept_;
    std::pmr::unsynchronized_pool_resource pool_;
};

// The pool that game objects and components are made in (see Object in handle.h).
BlockPool& object_memory();

}  // namespace eng
