#pragma once
// Bullet's heap memory, kept for reuse. Bullet allocates whenever a pair of bodies starts
// touching through a compound shape, a shape is built or one of its arrays grows; its freed
// blocks wait in a BlockPool (engine/core/block_pool.h) for the next request of their size.
// Once a scene has run through its busiest moments, Bullet takes nothing more from the heap.
//
// The pool is the process's, installed once before the first Bullet object exists (the first
// PhysicsWorld does it) and never torn down, since Bullet may free blocks as late as program
// exit. Fresh memory comes from the global operator new, so whatever counts heap allocations
// counts Bullet's too. In an AddressSanitizer build a freed block is poisoned until it is
// handed out again, so a use of freed Bullet memory is still reported.

namespace eng::bullet_memory {

// Routes Bullet's allocator through the pool. Must run before Bullet allocates anything;
// later calls do nothing.
void install();
bool installed();

}  // namespace eng::bullet_memory
