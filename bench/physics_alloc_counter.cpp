#include "bench/physics_alloc_counter.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};

void* counted(size_t size, size_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (align <= alignof(std::max_align_t))
        return std::malloc(size ? size : 1);
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
void* bullet_alloc(size_t size) {
    return counted(size, 1);
}
void bullet_free(void* p) {
    std::free(p);
}
}  // namespace

namespace bench {
long allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}
void count_bullet_allocations() {
    btAlignedAllocSetCustom(bullet_alloc, bullet_free);
}
}  // namespace bench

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
