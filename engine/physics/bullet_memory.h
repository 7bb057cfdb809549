#pragma once
// Bullet's heap memory, kept for reuse. Bullet allocates whenever a pair of bodies starts
// touching through a compound shape, a shape is built or one of its arrays grows; freed
// blocks go back to a free list of their size, and the next request of that size takes one
// from there instead of the heap. Once a scene has run through its busiest moments, Bullet
// takes nothing more from the heap.
//
// The pool is the process's, installed once before the first Bullet object exists (the first
// PhysicsWorld does it) and never torn down, since Bullet may free blocks as late as program
// exit. Fresh blocks come from the global operator new, so whatever counts heap allocations
// counts Bullet's too. In an AddressSanitizer build a free block is poisoned until it is
// handed out again, so a use of freed Bullet memory is still reported.

#include <cstddef>

namespace eng::bullet_memory {

// Routes Bullet's allocator through the pool. Must run before Bullet allocates anything;
// later calls do nothing.
void install();
bool installed();

struct Stats {
    long long fresh = 0;   // blocks taken from the heap
    long long reused = 0;  // blocks handed out again from a free list
    long long inUse = 0;   // blocks handed out and not yet freed
    size_t bytesKept = 0;  // bytes of every block the pool holds (in use or free)
};
Stats stats();

// The bytes a request of `size` takes from the heap: requests are grouped into sizes so a
// block freed by one array fits the next of a similar size.
size_t block_size(size_t size);

}  // namespace eng::bullet_memory
