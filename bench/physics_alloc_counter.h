#pragma once
// Heap allocation counting for benchmarks: the program's operator new is replaced with a
// counting one, and Bullet's own allocator can be routed through a counter too.

namespace bench {

// Allocations so far (operator new, plus Bullet's once routed).
long allocations();
// Routes Bullet's allocations through the counter; call before any Bullet object exists.
void count_bullet_allocations();
// Prints the call stack of each of the next `count` allocations on stderr (0: none).
void trace_allocations(int count);

}  // namespace bench
