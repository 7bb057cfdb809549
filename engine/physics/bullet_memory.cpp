#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <sanitizer/asan_interface.h>

#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

namespace eng::bullet_memory {

namespace {

// Sizes up to 1 KiB in steps of 16 bytes (Bullet's shapes, algorithms and small arrays),
// then powers of two up to 1 GiB (its growing arrays, which double anyway). Larger requests
// go straight to the heap and back.
constexpr size_t kStep = 16;
constexpr size_t kSmallLimit = 1024;
constexpr int kSmallSizes = static_cast<int>(kSmallLimit / kStep);
constexpr int kLargestPower = 30;
constexpr int kSizes = kSmallSizes + kLargestPower - 10;
constexpr uint32_t kUnpooled = 0xffffffffu;

// Each block starts with this, keeping the payload 16-byte aligned. The header stays readable
// while the block is free; the payload is poisoned then.
struct alignas(16) Header {
    Header* next = nullptr;  // the next free block of the same size
    uint32_t size = 0;       // index into the free lists, or kUnpooled
};
static_assert(sizeof(Header) == 16);

int size_index(size_t size) {
    if (size <= kSmallLimit)
        return size == 0 ? 0 : static_cast<int>((size - 1) / kStep);
    const int power = std::bit_width(size - 1);  // 2^power >= size
    return power <= kLargestPower ? kSmallSizes + power - 11 : -1;
}

size_t bytes_of(int index) {
    return index < kSmallSizes ? static_cast<size_t>(index + 1) * kStep
                               : size_t{1} << (index - kSmallSizes + 11);
}

class Pool {
public:
    void* take(size_t size) {
        const int index = size_index(size);
        std::lock_guard lock(mutex_);
        Header* h = nullptr;
        if (index >= 0 && free_[static_cast<size_t>(index)]) {
            h = free_[static_cast<size_t>(index)];
            free_[static_cast<size_t>(index)] = h->next;
            h->next = nullptr;
            ASAN_UNPOISON_MEMORY_REGION(h + 1, bytes_of(index));
            ++stats_.reused;
        } else {
            const size_t bytes = index >= 0 ? bytes_of(index) : size;
            h = new (::operator new (sizeof(Header) + bytes, std::align_val_t{alignof(Header)}))
                Header;
            h->size = index >= 0 ? static_cast<uint32_t>(index) : kUnpooled;
            ++stats_.fresh;
            if (index >= 0)
                stats_.bytesKept += sizeof(Header) + bytes;
        }
        ++stats_.inUse;
        return h + 1;
    }

    void give_back(void* p) {
        if (!p)
            return;
        Header* h = static_cast<Header*>(p) - 1;
        std::lock_guard lock(mutex_);
        --stats_.inUse;
        if (h->size == kUnpooled) {
            ::operator delete (h, std::align_val_t{alignof(Header)});
            return;
        }
        h->next = free_[h->size];
        free_[h->size] = h;
        ASAN_POISON_MEMORY_REGION(p, bytes_of(static_cast<int>(h->size)));
    }

    Stats stats() {
        std::lock_guard lock(mutex_);
        return stats_;
    }

private:
    std::mutex mutex_;
    std::array<Header*, kSizes> free_{};
    Stats stats_;
};

// Never destroyed: Bullet objects in static storage may free their memory after main returns.
Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

void* bullet_alloc(size_t size) {
    return pool().take(size);
}
void bullet_free(void* p) {
    pool().give_back(p);
}

bool gInstalled = false;

}  // namespace

void install() {
    if (gInstalled)
        return;
    gInstalled = true;
    pool();
    // Bullet's aligned allocations are carved out of these, as with its default allocator.
    btAlignedAllocSetCustom(bullet_alloc, bullet_free);
}

bool installed() {
    return gInstalled;
}

Stats stats() {
    return pool().stats();
}

size_t block_size(size_t size) {
    const int index = size_index(size);
    return index >= 0 ? bytes_of(index) : size;
}

}  // namespace eng::bullet_memory
