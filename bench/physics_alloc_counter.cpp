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
std::atomic<long> gAllocations{0};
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

#if defined(__SANITIZE_ADDRESS__)
void* counted(size_t size, size_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    trace();
    if (align <= alignof(std::max_align_t))
        return std::malloc(size ? size : 1);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
#endif
}  // namespace

namespace bench {
long allocations() {
#if defined(__SANITIZE_ADDRESS__)
    return gAllocations.load(std::memory_order_relaxed);
#else
    return eng::stage_memory::allocations();
#endif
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
#if !defined(__SANITIZE_ADDRESS__)
    eng::stage_memory::set_allocation_observer(count > 0 ? trace : nullptr);
#endif
}
}  // namespace bench

// The engine replaces operator new itself (the stage's memory, which counts every call);
// a sanitizer build has the sanitizer's, and this counts in front of it.
#if defined(__SANITIZE_ADDRESS__)

void* operator new(size_t size) {
    if (void* p = counted(size, 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, std::align_val_t align) {
    if (void* p = counted(size, static_cast<size_t>(align)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
#endif
