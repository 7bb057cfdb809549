#include "engine/core/stage_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace eng::stage_memory {

namespace {

// A browser build leaves the region unused: its one block of linear memory has no address
// space to reserve ahead (64 GiB does not even fit a 32-bit size there).
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool kUsable = false;
#else
constexpr bool kUsable = true;
#endif

// Address space only: pages are made usable as the stage's part grows, a step at a time.
constexpr size_t kReserved = size_t{64} << 30;
constexpr size_t kCommitStep = size_t{16} << 20;
constexpr size_t kAlign = 16;

// Block sizes: every 16 bytes up to 256, then four sizes a doubling. A freed block waits in
// its size's list for the next request of that size.
constexpr int kSmallClasses = 16;
constexpr int kClasses = kSmallClasses + 4 * 34;

constexpr size_t class_size(int c) {
    if (c < kSmallClasses)
        return size_t(c + 1) * 16;
    const int k = c - kSmallClasses;
    const size_t base = size_t{256} << (k / 4);
    return base + base / 4 * size_t(k % 4 + 1);
}

int class_of(size_t bytes) {
    if (bytes <= 256)
        return bytes == 0 ? 0 : int((bytes + 15) / 16) - 1;
    int c = kSmallClasses + 4 * (63 - __builtin_clzll((bytes - 1) / 256)) - 4;
    if (c < kSmallClasses)
        c = kSmallClasses;
    while (class_size(c) < bytes)
        ++c;
    return c;
}

// In front of every block handed out: its size class and how far the caller's pointer lies
// past the block's start (more than 16 only for alignments above 16).
struct alignas(kAlign) Header {
    uint32_t sizeClass;
    uint32_t offset;
    uint64_t check;
};
constexpr uint64_t kCheck = 0x5354414745424c4bULL;

struct FreeBlock {
    FreeBlock* next;
};

// The allocator's own state lies at the region's start, so a snapshot holds it too.
struct Heap {
    size_t top;  // bytes of the region in use, this header included
    FreeBlock* free[kClasses];
    uint32_t carved[kClasses];  // blocks of the size made at the last refill
};

// A size with none free gets a run of blocks at once, twice as many as the time before (up
// to 256 KiB a run), so that a crowd growing past its largest size so far takes fresh memory
// a run at a time rather than a block at a time.
constexpr size_t kMostRun = 256 * 1024;

std::byte* gBase = nullptr;
size_t gCommitted = 0;  // outside the region: pages stay usable whatever is put back
constinit std::mutex gMutex;
std::atomic<long> gAllocations{0};
std::atomic<void (*)()> gObserver{nullptr};
thread_local bool tStage = false;

struct Kept {
    void* at;
    size_t bytes;
    uint64_t serial;
    // As they were when kept: what a snapshot taken before then puts back (a list or a
    // scratch buffer first used after it held nothing yet).
    std::vector<std::byte> first;
};
std::vector<Kept>& kept() {
    static std::vector<Kept> list;
    return list;
}

Heap& heap() {
    return *reinterpret_cast<Heap*>(gBase);
}

bool commit(size_t top) {
    if (top <= gCommitted)
        return true;
    const size_t want = (top + kCommitStep - 1) / kCommitStep * kCommitStep;
    if (want > kReserved)
        return false;
    if (mprotect(gBase + gCommitted, want - gCommitted, PROT_READ | PROT_WRITE) != 0)
        return false;
    gCommitted = want;
    return true;
}

void* region_allocate(size_t bytes, size_t align, bool* grew = nullptr) {
    const size_t extra = align > kAlign ? align - kAlign : 0;
    const int c = class_of(bytes + extra);
    std::byte* block;
    {
        std::lock_guard lock(gMutex);
        Heap& h = heap();
        if (FreeBlock* f = h.free[c]) {
            h.free[c] = f->next;
            block = reinterpret_cast<std::byte*>(f) - sizeof(Header);
        } else {
            const size_t size = sizeof(Header) + class_size(c);
            const size_t most = std::max<size_t>(1, kMostRun / size);
            size_t run = std::min<size_t>(most, h.carved[c] ? size_t{h.carved[c]} * 2 : 1);
            if (!commit(h.top + run * size)) {
                run = 1;
                if (!commit(h.top + size))
                    return nullptr;
            }
            block = gBase + h.top;
            h.top += run * size;
            h.carved[c] = static_cast<uint32_t>(run);
            for (size_t i = run; i-- > 1;) {
                auto* node = reinterpret_cast<FreeBlock*>(block + i * size + sizeof(Header));
                node->next = h.free[c];
                h.free[c] = node;
            }
            if (grew)
                *grew = true;
        }
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + sizeof(Header);
    const uintptr_t user = align > kAlign ? (first + align - 1) / align * align : first;
    auto* header = reinterpret_cast<Header*>(user) - 1;
    header->sizeClass = static_cast<uint32_t>(c);
    header->offset = static_cast<uint32_t>(user - reinterpret_cast<uintptr_t>(block));
    header->check = kCheck;
    return reinterpret_cast<void*>(user);
}

void region_free(void* p) {
    auto* header = static_cast<Header*>(p) - 1;
    if (header->check != kCheck)
        std::abort();  // not a block of the region's, or one freed twice
    header->check = 0;
    std::byte* block = static_cast<std::byte*>(p) - header->offset;
    const uint32_t c = header->sizeClass;
    // The list node goes where a plain block's caller pointer would be, so that a block
    // freed from an aligned request is found again by its own header.
    auto* plain = reinterpret_cast<Header*>(block);
    plain->sizeClass = c;
    plain->offset = sizeof(Header);
    auto* node = reinterpret_cast<FreeBlock*>(block + sizeof(Header));
    std::lock_guard lock(gMutex);
    node->next = heap().free[c];
    heap().free[c] = node;
}

}  // namespace

bool reserve() {
    if (!kUsable)
        return false;
    std::lock_guard lock(gMutex);
    if (gBase)
        return true;
    void* base =
        mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return false;
    gBase = static_cast<std::byte*>(base);
    if (!commit(sizeof(Heap))) {
        munmap(base, kReserved);
        gBase = nullptr;
        return false;
    }
    Heap& h = heap();
    std::memset(&h, 0, sizeof h);
    h.top = (sizeof(Heap) + kAlign - 1) / kAlign * kAlign;
    return true;
}

bool available() {
    return gBase != nullptr;
}

Scope::Scope() : previous_(tStage) {
    tStage = true;
}
Scope::~Scope() {
    tStage = previous_;
}
Outside::Outside() : previous_(tStage) {
    tStage = false;
}
Outside::~Outside() {
    tStage = previous_;
}

bool in_stage() {
    return tStage && gBase;
}

bool owns(const void* p) {
    const auto* b = static_cast<const std::byte*>(p);
    return gBase && b >= gBase && b < gBase + kReserved;
}

void keep_with_stage(void* at, size_t bytes) {
    Outside outside;
    std::lock_guard lock(gMutex);
    const auto* b = static_cast<const std::byte*>(at);
    static uint64_t serials = 0;
    kept().push_back({at, bytes, ++serials, std::vector<std::byte>(b, b + bytes)});
}

void forget(void* at) {
    std::lock_guard lock(gMutex);
    std::erase_if(kept(), [at](const Kept& k) { return k.at == at; });
}

void take(Snapshot& out) {
    Outside outside;
    std::lock_guard lock(gMutex);
    const size_t top = gBase ? heap().top : 0;
    // Room to spare: a snapshot's room is reused for later ones of a stage that grows.
    if (out.region.capacity() < top)
        out.region.reserve(top + top / 4);
    out.region.resize(top);
    if (top)
        std::memcpy(out.region.data(), gBase, top);
    out.kept.resize(kept().size());
    for (size_t i = 0; i < kept().size(); ++i) {
        const Kept& k = kept()[i];
        out.kept[i].serial = k.serial;
        out.kept[i].bytes.assign(static_cast<const std::byte*>(k.at),
                                 static_cast<const std::byte*>(k.at) + k.bytes);
    }
}

void restore(const Snapshot& snapshot) {
    std::lock_guard lock(gMutex);
    if (!gBase || snapshot.region.empty())
        return;
    std::memcpy(gBase, snapshot.region.data(), snapshot.region.size());
    for (const Kept& k : kept()) {
        const std::byte* bytes = k.first.data();
        for (const Snapshot::Kept& s : snapshot.kept)
            if (s.serial == k.serial)
                bytes = s.bytes.data();
        std::memcpy(k.at, bytes, k.bytes);
    }
}

long allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}

void* take_block(size_t bytes) {
    bool grew = false;
    void* p = gBase ? region_allocate(bytes, kAlign, &grew) : nullptr;
    if (!p)
        return ::operator new(bytes);  // counted there
    if (grew) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (auto* observer = gObserver.load(std::memory_order_relaxed))
            observer();
    }
    return p;
}

void give_block(void* p) {
    if (owns(p))
        region_free(p);
    else
        ::operator delete(p);
}

void set_allocation_observer(void (*observer)()) {
    gObserver.store(observer, std::memory_order_relaxed);
}

// --- the program's operator new and delete ---

namespace detail {
void* allocate(size_t bytes, size_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (auto* observer = gObserver.load(std::memory_order_relaxed))
        observer();
    if (tStage && gBase)
        if (void* p = region_allocate(bytes, align))
            return p;
    if (align <= alignof(std::max_align_t))
        return std::malloc(bytes ? bytes : 1);
    return std::aligned_alloc(align, (bytes + align - 1) / align * align);
}
void release(void* p) {
    if (!p)
        return;
    if (owns(p))
        region_free(p);
    else
        std::free(p);
}
}  // namespace detail

}  // namespace eng::stage_memory

#if !defined(__SANITIZE_ADDRESS__)

namespace {
void* must(void* p) {
    if (!p)
        throw std::bad_alloc();
    return p;
}
}  // namespace

using eng::stage_memory::detail::allocate;
using eng::stage_memory::detail::release;

void* operator new(size_t n) {
    return must(allocate(n, 16));
}
void* operator new[](size_t n) {
    return must(allocate(n, 16));
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return allocate(n, 16);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return allocate(n, 16);
}
void* operator new(size_t n, std::align_val_t a) {
    return must(allocate(n, static_cast<size_t>(a)));
}
void* operator new[](size_t n, std::align_val_t a) {
    return must(allocate(n, static_cast<size_t>(a)));
}
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<size_t>(a));
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<size_t>(a));
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}

#endif
