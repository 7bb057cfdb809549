#include "bench/physics_alloc_counter.h"

#include "engine/core/stage_memory.h"
#include "engine/physics/bullet_memory.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> gTraceLeft{0};
thread_local bool tInTrace = false;

// The call stack of an allocation, as raw addresses on stderr (addr2line -f -C turns them
// into names): how a bench finds what still allocates in a frame.
void trace() {
    if (tInTrace || gTraceLeft.load(std::memory_order_relaxed) <= 0)
        return;
    tInTrace = true;
    if (gTraceLeft.fetch_sub(1, std::memory_order_relaxed) > 0) {
        void* frames[24];
        const int n = backtrace(frames, 24);
        static const char kHead[] = "allocation:\n";
        (void)!write(2, kHead, sizeof kHead - 1);
        backtrace_symbols_fd(frames, n, 2);
    }
    tInTrace = false;
}

}  // namespace

namespace bench {
long allocations() {
    return eng::stage_memory::allocations();
}
void count_bullet_allocations() {
    // The engine's Bullet pool takes its fresh blocks from operator new, counted above.
    (void)eng::bullet_memory::installed();
}
void trace_allocations(int count) {
    if (!tInTrace) {  // backtrace() allocates on its first use: let it do so untraced
        tInTrace = true;
        void* frame[1];
        backtrace(frame, 1);
        tInTrace = false;
    }
    gTraceLeft.store(count, std::memory_order_relaxed);
    eng::stage_memory::set_allocation_observer(count > 0 ? trace : nullptr);
}
}  // namespace bench
