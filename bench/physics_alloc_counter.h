#pragma once
// Heap allocation counting for benchmarks: the engine's operator new (the stage's memory)
// counts every call. Bullet's memory reaches it too: the engine's Bullet pool takes fresh blocks
// from operator new and counts nothing when it hands a freed block out again.

namespace bench {

// Allocations so far (operator new, Bullet's fresh blocks included).
long allocations();
// Kept for the benches that call it first: Bullet's memory is counted without it now.
void count_bullet_allocations();
// Prints the call stack of each of the next `count` allocations on stderr (0: none).
void trace_allocations(int count);

}  // namespace bench
