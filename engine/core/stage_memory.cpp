#include "engine/core/stage_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "engine/core/stage_memory_platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORBIT_STAGE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBIT_STAGE_ASAN 1
#endif
#endif

#ifdef ORBIT_STAGE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// The allocator reads and writes its headers and free lists inside poisoned blocks.
#define ORBIT_UNPOISONED __attribute__((no_sanitize("address")))
#else
#define ORBIT_UNPOISONED
#endif

namespace eng::stage_memory {

namespace {

// Pages are made usable a step at a time as the stage's part grows (a reserved region).
constexpr size_t kCommitStep = size_t{16} << 20;
constexpr size_t kAlign = 16;
// What the heap block and the snapshots' rooms are aligned to and sized in: a multiple of every
// system's page (a WebAssembly page is 64 KiB).
constexpr size_t kPage = size_t{64} << 10;
// The least region worth having: the allocator's own state and a little stage.
constexpr size_t kLeastBytes = size_t{4} << 20;

// Block sizes: every 16 bytes up to 256, then four sizes a doubling, the largest within what a
// size_t holds. A freed block waits in its size's list for the next request of that size.
constexpr int kSmallClasses = 16;
constexpr int kClasses = kSmallClasses + 4 * (sizeof(size_t) >= 8 ? 34 : 23);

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
    while (c < kClasses && class_size(c) < bytes)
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

// Outside the region (its pages stay as they are whatever is put back), in one place so that
// the look for strays knows the region's own pointer to itself.
struct Region {
    std::byte* base = nullptr;
    size_t size = 0;
    size_t committed = 0;
    Form form = Form::none;
    std::atomic<bool> full{false};
};
constinit Region gRegion;
constinit std::mutex gMutex;
std::atomic<long> gAllocations{0};
std::atomic<void (*)()> gObserver{nullptr};
std::atomic<void (*)(double, size_t)> gTimeObserver{nullptr};
thread_local bool tStage = false;
// Functions' statics being made on this thread (the runtime's guards).
thread_local int tStatics = 0;

std::atomic<int> gCheckOnTake{-1};  // -1: as the environment says

// Globals that point into the region on purpose (points_into_stage).
struct Pointing {
    const void* at;
    size_t bytes;
};
std::vector<Pointing>& pointing() {
    static std::vector<Pointing> list;
    return list;
}

Heap& heap() {
    return *reinterpret_cast<Heap*>(gRegion.base);
}

bool stage_allocates() {
    return tStage && tStatics == 0 && gRegion.base && !gRegion.full.load(std::memory_order_relaxed);
}

// --- poisoning for AddressSanitizer: what no caller holds may not be touched ---

void poison(const void* at, size_t bytes) {
#ifdef ORBIT_STAGE_ASAN
    ASAN_POISON_MEMORY_REGION(at, bytes);
#else
    (void)at, (void)bytes;
#endif
}
void unpoison(const void* at, size_t bytes) {
#ifdef ORBIT_STAGE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
    (void)at, (void)bytes;
#endif
}

// After the region's bytes were copied wholesale: every block in a free list and the part
// past the top are poisoned again, the rest (blocks in use, headers) not.
ORBIT_UNPOISONED void poison_what_is_free() {
#ifdef ORBIT_STAGE_ASAN
    Heap& h = heap();
    unpoison(gRegion.base, h.top);
    poison(gRegion.base + h.top, gRegion.committed - h.top);
    for (int c = 0; c < kClasses; ++c)
        for (FreeBlock* f = h.free[c]; f; f = f->next)
            poison(f, class_size(c));
#endif
}

bool commit(size_t top) {
    if (top <= gRegion.committed)
        return true;
    if (gRegion.form != Form::reserved)
        return false;  // a heap block is usable whole from the start
    const size_t want = std::min(gRegion.size, (top + kCommitStep - 1) / kCommitStep * kCommitStep);
    if (want < top || !platform::commit(gRegion.base + gRegion.committed, want - gRegion.committed))
        return false;
    poison(gRegion.base + gRegion.committed, want - gRegion.committed);
#ifdef ORBIT_STAGE_ASAN
    // Blocks of the ordinary heap that only the stage points to are not leaks.
    __lsan_register_root_region(gRegion.base + gRegion.committed, want - gRegion.committed);
#endif
    gRegion.committed = want;
    return true;
}

void report_full() {
    if (!gRegion.full.exchange(true))
        std::fputs(
            "stage memory: the stage outgrew its region; it goes on from the ordinary heap, "
            "and no more snapshots are taken for rewinds\n",
            stderr);
}

ORBIT_UNPOISONED void* region_allocate(size_t bytes, size_t align, bool* grew = nullptr) {
    const size_t extra = align > kAlign ? align - kAlign : 0;
    if (bytes > gRegion.size || class_of(bytes + extra) >= kClasses)
        return nullptr;
    const int c = class_of(bytes + extra);
    std::byte* block;
    {
        std::lock_guard lock(gMutex);
        if (gRegion.full.load(std::memory_order_relaxed))
            return nullptr;
        Heap& h = heap();
        if (FreeBlock* f = h.free[c]) {
            h.free[c] = f->next;
            block = reinterpret_cast<std::byte*>(f) - sizeof(Header);
        } else {
            const size_t size = sizeof(Header) + class_size(c);
            const size_t most = std::max<size_t>(1, kMostRun / size);
            size_t run = std::min<size_t>(most, h.carved[c] ? size_t{h.carved[c]} * 2 : 1);
            if (h.top + run * size > gRegion.size || !commit(h.top + run * size)) {
                run = 1;
                if (h.top + size > gRegion.size || !commit(h.top + size)) {
                    report_full();
                    return nullptr;
                }
            }
            block = gRegion.base + h.top;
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
    unpoison(reinterpret_cast<void*>(user), bytes);
    return reinterpret_cast<void*>(user);
}

ORBIT_UNPOISONED void region_free(void* p) {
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
    poison(node, class_size(static_cast<int>(c)));
    std::lock_guard lock(gMutex);
    node->next = heap().free[c];
    heap().free[c] = node;
}

// Sets up the tracking of writes a copy ahead needs (stage_memory's snapshots, below).
void start_tracking();

size_t round_up(size_t bytes, size_t step) {
    return bytes > SIZE_MAX - step ? 0 : (bytes + step - 1) / step * step;
}

}  // namespace

// --- the region ---

bool reserve(size_t bytes, Form asked) {
    std::lock_guard lock(gMutex);
    if (gRegion.base)
        return true;
    if (asked == Form::none)
        return false;
    // Room for the allocator's own state, and no size whose rounding would wrap around.
    bytes = round_up(std::max(bytes, kLeastBytes), kCommitStep);
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return false;
    // Reserving address space for a stage that may grow is for 64-bit systems; with 32-bit
    // addresses the region is a heap block of just its size.
    Form form = asked;
    if constexpr (sizeof(void*) < 8)
        form = Form::heap_block;
    std::byte* base = nullptr;
    if (form == Form::reserved) {
        base = static_cast<std::byte*>(platform::reserve_space(bytes));
        if (!base)
            form = Form::heap_block;
    }
    if (form == Form::heap_block)
        base = static_cast<std::byte*>(std::aligned_alloc(kPage, bytes));
    if (!base)
        return false;
    gRegion.base = base;
    gRegion.size = bytes;
    gRegion.form = form;
    gRegion.committed = form == Form::heap_block ? bytes : 0;
    if (!commit(sizeof(Heap))) {
        if (form == Form::reserved)
            platform::release_space(base, bytes);
        else
            std::free(base);
        gRegion.base = nullptr;
        gRegion.size = gRegion.committed = 0;
        gRegion.form = Form::none;
        return false;
    }
    // The allocator's state is never poisoned; all the rest is until handed out.
    const size_t top = (sizeof(Heap) + kAlign - 1) / kAlign * kAlign;
    unpoison(base, top);
    Heap& h = heap();
    std::memset(&h, 0, sizeof h);
    h.top = top;
    poison(base + h.top, gRegion.committed - h.top);
    start_tracking();
    return true;
}

bool available() {
    return gRegion.base != nullptr && !gRegion.full.load(std::memory_order_relaxed);
}

Form form() {
    return gRegion.form;
}

size_t size() {
    return gRegion.size;
}

size_t used() {
    return gRegion.base ? heap().top : 0;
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
    return stage_allocates();
}

bool owns(const void* p) {
    const auto* b = static_cast<const std::byte*>(p);
    return gRegion.base && b >= gRegion.base && b < gRegion.base + gRegion.size;
}

void points_into_stage(const void* at, size_t bytes) {
    Outside outside;
    std::lock_guard lock(gMutex);
    pointing().push_back({at, bytes});
}

// --- globals holding on to the stage's memory ---

namespace {
struct StrayFinds {
    std::vector<Stray>* out;
};
void found_stray(const void* at, const void* value, void* context) {
    const auto* a = static_cast<const std::byte*>(at);
    const auto* own = reinterpret_cast<const std::byte*>(&gRegion);
    if (a >= own && a < own + sizeof gRegion)
        return;
    for (const Pointing& k : pointing()) {
        const auto* from = static_cast<const std::byte*>(k.at);
        if (a >= from && a < from + k.bytes)
            return;  // at what outlives every snapshot
    }
    static_cast<StrayFinds*>(context)->out->push_back({at, value, {}});
}
}  // namespace

std::vector<Stray> strays() {
    Outside outside;
    std::vector<Stray> found;
    if (!gRegion.base)
        return found;
    found.reserve(64);
    StrayFinds finds{&found};
    {
        std::lock_guard lock(gMutex);
        platform::scan_globals(gRegion.base, gRegion.base + gRegion.size, found_stray, &finds);
    }
    for (Stray& s : found)
        s.where = platform::describe(s.at);
    return found;
}

bool strays_seen() {
    return platform::scan_globals(
        nullptr, nullptr, [](const void*, const void*, void*) {}, nullptr);
}

void set_check_on_take(bool check) {
    gCheckOnTake.store(check ? 1 : 0);
}

namespace {
bool check_on_take() {
    int check = gCheckOnTake.load(std::memory_order_relaxed);
    if (check < 0) {
        const char* env = std::getenv("ORBIT_STAGE_CHECKS");
        check = env && std::strcmp(env, "1") == 0 ? 1 : 0;
        gCheckOnTake.store(check);
    }
    return check == 1;
}

void stop_on_strays() {
    const std::vector<Stray> found = strays();
    if (found.empty())
        return;
    for (const Stray& s : found)
        std::fprintf(stderr, "stage memory: %s at %p holds %p, a block of the stage's\n",
                     s.where.c_str(), s.at, s.value);
    std::fputs(
        "stage memory: globals above hold on to the stage's memory that a snapshot put back "
        "would hand out again; make them the stage's, or keep them outside\n",
        stderr);
    std::abort();
}
}  // namespace

// --- copying the region: a few threads share a large copy ---

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

// A copy in pieces of a MiB that helper threads take as they come (the caller takes them too,
// so a helper the system is slow to run only means the caller copies more itself).
class Copier {
public:
    static constexpr size_t kPiece = size_t{1} << 20;
    static constexpr unsigned kMostHelpers = 3;

    Copier() {
        const unsigned cores = kThreads ? std::thread::hardware_concurrency() : 0;
        const unsigned helpers = cores > 2 ? std::min(kMostHelpers, cores - 1) : 0;
        Outside outside;
        for (unsigned i = 0; i < helpers; ++i)
            std::thread([this] { help(); }).detach();
    }

    void copy(std::byte* to, const std::byte* from, size_t bytes) {
        if (bytes < 4 * kPiece) {
            std::memcpy(to, from, bytes);
            return;
        }
        const size_t pieces = (bytes + kPiece - 1) / kPiece;
        {
            std::lock_guard lock(mutex_);
            // Every piece of the last copy is done, so no helper uses these now; the helpers
            // see them once they see the count of pieces taken start again.
            to_.store(to, std::memory_order_relaxed);
            from_.store(from, std::memory_order_relaxed);
            bytes_.store(bytes, std::memory_order_relaxed);
            pieces_.store(pieces, std::memory_order_relaxed);
            done_.store(0, std::memory_order_relaxed);
            next_.store(0);
            ++job_;
        }
        wake_.notify_all();
        work();
        // The helpers finish the pieces they took; none is left for them to take now.
        while (done_.load(std::memory_order_acquire) < pieces)
            std::this_thread::yield();
    }

private:
    void work() {
        for (;;) {
            const size_t piece = next_.fetch_add(1);
            if (piece >= pieces_.load(std::memory_order_relaxed))
                return;
            const size_t at = piece * kPiece;
            std::memcpy(to_.load(std::memory_order_relaxed) + at,
                        from_.load(std::memory_order_relaxed) + at,
                        std::min(kPiece, bytes_.load(std::memory_order_relaxed) - at));
            done_.fetch_add(1, std::memory_order_release);
        }
    }

    void help() {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return job_ != seen; });
                seen = job_;
            }
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t job_ = 0;
    std::atomic<std::byte*> to_{nullptr};
    std::atomic<const std::byte*> from_{nullptr};
    std::atomic<size_t> bytes_{0};
    std::atomic<size_t> pieces_{0};
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
};

// Made with the first snapshot, never destroyed (its threads wait for work until the end).
void copy_region(std::byte* to, const std::byte* from, size_t bytes) {
    static Copier* const copier = new Copier();
    copier->copy(to, from, bytes);
}

}  // namespace

// --- snapshots and their rooms ---

// Memory a snapshot is copied into; `prepared` bytes from its start have their pages taken.
struct Room {
    std::byte* data = nullptr;
    size_t capacity = 0;
    size_t prepared = 0;
};

namespace {

constexpr size_t kPreparePerCall = size_t{256} << 10;

// Rooms of dropped snapshots and the one made ready ahead, for the next snapshots. Never
// destroyed: snapshots dropped during static destruction give their rooms back to it.
constinit std::mutex gRoomsMutex;
std::vector<Room*>& spare_rooms() {
    static auto* const rooms = new std::vector<Room*>();
    return *rooms;
}

// What a room is made for a region with `top` bytes in use: room to grow before the next.
size_t room_for(size_t top) {
    const size_t want = round_up(top + top / 2 + (size_t{4} << 20), size_t{1} << 20);
    return std::min(want, gRegion.size);
}
// How much of a spare room should be ready: the region as it is and a little growth.
size_t ready_for(size_t top) {
    return std::min(round_up(top + top / 8 + (size_t{1} << 20), kPage), gRegion.size);
}

Room* make_room(size_t capacity) {
    Outside outside;
    capacity = round_up(capacity, kPage);
    auto* data = static_cast<std::byte*>(std::aligned_alloc(kPage, capacity));
    if (!data)
        return nullptr;
    return new Room{data, capacity, 0};
}

void drop_room(Room* room) {
    if (!room)
        return;
    std::free(room->data);
    Outside outside;
    delete room;
}

// Takes the pages of `room` up to `upTo`, at most `budget` bytes of them.
void prepare(Room& room, size_t upTo, size_t budget) {
    upTo = std::min(upTo, room.capacity);
    const size_t end = std::min(upTo, room.prepared + budget);
    for (size_t at = room.prepared; at < end; at += 4096)
        room.data[at] = std::byte{0};
    room.prepared = std::max(room.prepared, end);
}

// The spare room ready for `top` bytes, if there is one (the smallest such).
Room* take_spare(size_t top) {
    std::lock_guard lock(gRoomsMutex);
    auto& rooms = spare_rooms();
    auto best = rooms.end();
    for (auto it = rooms.begin(); it != rooms.end(); ++it)
        if ((*it)->prepared >= top && (best == rooms.end() || (*it)->capacity < (*best)->capacity))
            best = it;
    if (best == rooms.end())
        return nullptr;
    Room* room = *best;
    rooms.erase(best);
    return room;
}

// The spare room with `bytes` of room whose pages are most made ready, if there is one.
Room* take_spare_holding(size_t bytes) {
    std::lock_guard lock(gRoomsMutex);
    auto& rooms = spare_rooms();
    auto best = rooms.end();
    for (auto it = rooms.begin(); it != rooms.end(); ++it)
        if ((*it)->capacity >= bytes &&
            (best == rooms.end() || (*it)->prepared > (*best)->prepared))
            best = it;
    if (best == rooms.end())
        return nullptr;
    Room* room = *best;
    rooms.erase(best);
    return room;
}

void give_spare(Room* room) {
    if (!room)
        return;
    Outside outside;
    std::lock_guard lock(gRoomsMutex);
    spare_rooms().push_back(room);
}

void observe(std::chrono::steady_clock::time_point start, size_t bytes) {
    if (auto* observer = gTimeObserver.load(std::memory_order_relaxed))
        observer(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 bytes);
}

}  // namespace

// --- a snapshot's copy spread over the frames before it ---
//
// Over the last frames before a snapshot is due, the region is copied into a spare room a
// piece a frame, each piece made read-only just before it is copied; the first write to a page
// since (a fault) marks the page and makes it writable again. The snapshot then copies only
// the pages marked and what the region grew by: its state is the frame's, exactly. Pages not
// written stay read-only after it (making them all writable again at once costs more than
// the snapshot's copy): a later first write to one makes just that page writable.

namespace {

#ifdef ORBIT_STAGE_ASAN
constexpr bool kCopyAhead = false;  // the sanitizer handles faults itself, and poisons pages
#else
constexpr bool kCopyAhead = true;
#endif
constexpr long kAheadFrames = 30;
constexpr size_t kLeastAheadPiece = size_t{256} << 10;

struct Ahead {
    Room* room = nullptr;  // being filled; not among the spares meanwhile
    // Bytes from the region's start that may hold read-only pages (while a copy ahead is
    // active, all of them copied but for the piece at hand).
    std::atomic<size_t> guarded{0};
    std::atomic<bool> active{false};
    bool tracking = false;  // the fault handler is set up
    size_t copied = 0;      // bytes from the region's start copied into the room
    size_t page = 0;
    std::atomic<uint8_t>* written = nullptr;  // a page each: kWritten, kBusy
};
// A page written since it was copied (its fault was caught); a page written in the last copy
// ahead, left writable in this one (copying it again at the snapshot when it changed costs
// less than the faults of pages written every frame).
constexpr uint8_t kWritten = 1;
constexpr uint8_t kBusy = 2;
constinit Ahead gAhead;

bool copies_ahead() {
    return kCopyAhead && gRegion.form == Form::reserved && gAhead.tracking;
}

// On any thread, in a signal handler: nothing but atomics and the system's protect call.
bool on_write(void* address) {
    const auto* at = static_cast<const std::byte*>(address);
    if (at < gRegion.base || at >= gRegion.base + gAhead.guarded.load(std::memory_order_acquire))
        return false;
    const size_t page = static_cast<size_t>(at - gRegion.base) / gAhead.page;
    gAhead.written[page].fetch_or(kWritten, std::memory_order_relaxed);
    return platform::protect(gRegion.base + page * gAhead.page, gAhead.page, true);
}

void start_tracking() {
    // ORBIT_STAGE_COPY_AHEAD=0: every snapshot copied whole, in its frame (to compare).
    const char* env = std::getenv("ORBIT_STAGE_COPY_AHEAD");
    if (!kCopyAhead || gRegion.form != Form::reserved || !platform::tracks_writes() ||
        (env && std::strcmp(env, "0") == 0))
        return;
    gAhead.page = platform::page_size();
    const size_t pages = gRegion.size / gAhead.page;
    gAhead.written =
        static_cast<std::atomic<uint8_t>*>(std::calloc(pages, sizeof(std::atomic<uint8_t>)));
    if (gAhead.written) {
        gAhead.tracking = true;
        platform::on_write_fault(on_write);
    }
}

// Stops a copy ahead, its room a spare; with `writable`, every page is made writable again
// (before the region is written wholesale). gMutex held.
void cancel_ahead(bool writable) {
    if (writable && gAhead.guarded.load() > 0) {
        platform::protect(gRegion.base, gAhead.guarded.load(), true);
        gAhead.guarded.store(0);
    }
    if (!gAhead.active.load(std::memory_order_relaxed))
        return;
    gAhead.active.store(false, std::memory_order_release);
    give_spare(std::exchange(gAhead.room, nullptr));
}

// One piece more of the copy, `frames` frames before the snapshot. gMutex held.
void advance_ahead(long frames) {
    const size_t top = heap().top;
    if (!gAhead.active.load(std::memory_order_relaxed)) {
        Room* room = take_spare_holding(ready_for(top));
        if (!room)
            room = make_room(room_for(top));
        if (!room)
            return;
        // Pages written since the last snapshot are busy in this copy.
        const size_t pages = std::min(gRegion.size / gAhead.page, top / gAhead.page + 2);
        for (size_t i = 0; i < pages; ++i) {
            const uint8_t was = gAhead.written[i].load(std::memory_order_relaxed);
            gAhead.written[i].store(was & kWritten ? kBusy : 0, std::memory_order_relaxed);
        }
        gAhead.room = room;
        gAhead.copied = 0;
        gAhead.active.store(true, std::memory_order_release);
    }
    Room& room = *gAhead.room;
    const size_t from = gAhead.copied;
    const size_t end = std::min(round_up(top, gAhead.page), gRegion.committed);
    if (end > room.capacity) {
        cancel_ahead(false);  // the stage outgrew the room
        return;
    }
    if (from >= end)
        return;
    size_t piece = (end - from + static_cast<size_t>(std::max(frames, 1L)) - 1) /
                   static_cast<size_t>(std::max(frames, 1L));
    piece = std::min(end - from, round_up(std::max(piece, kLeastAheadPiece), gAhead.page));
    // Read-only first (but the busy pages), then copied: a write between the two is marked, and
    // copied again.
    if (gAhead.guarded.load() < from + piece)
        gAhead.guarded.store(from + piece, std::memory_order_release);
    const size_t page = gAhead.page;
    for (size_t i = from / page, last = (from + piece) / page; i < last;) {
        if (gAhead.written[i].load(std::memory_order_relaxed) & kBusy) {
            ++i;
            continue;
        }
        size_t j = i;
        for (; j < last && !(gAhead.written[j].load(std::memory_order_relaxed) & kBusy); ++j)
            gAhead.written[j].store(0, std::memory_order_relaxed);
        if (!platform::protect(gRegion.base + i * page, (j - i) * page, false)) {
            cancel_ahead(true);
            return;
        }
        i = j;
    }
    std::memcpy(room.data + from, gRegion.base + from, piece);
    gAhead.copied = from + piece;
    room.prepared = std::max(room.prepared, from + piece);
}

// The snapshot from the copy ahead: the pages written since their copy, and the region's
// growth. False (the copy ahead stopped) when it cannot serve. gMutex held.
bool finish_ahead(Room*& room, size_t top) {
    if (!gAhead.active.load(std::memory_order_relaxed))
        return false;
    if (gAhead.room->capacity < top) {
        cancel_ahead(false);
        return false;
    }
    std::byte* to = gAhead.room->data;
    const size_t guarded = std::min(gAhead.copied, top);
    const size_t page = gAhead.page;
    // The pages marked, and the busy ones that changed since their copy: copied again, and
    // busy in the next copy ahead; the others not.
    size_t run = 0, runs = 0;  // pages to copy: [run, run + runs)
    auto flush = [&] {
        if (runs) {
            const size_t at = run * page;
            std::memcpy(to + at, gRegion.base + at, std::min(runs * page, guarded - at));
        }
        runs = 0;
    };
    for (size_t i = 0; i * page < guarded; ++i) {
        const uint8_t state = gAhead.written[i].load(std::memory_order_relaxed);
        const size_t at = i * page;
        const bool copy = (state & kWritten) ||
                          ((state & kBusy) && std::memcmp(to + at, gRegion.base + at,
                                                          std::min(page, guarded - at)) != 0);
        gAhead.written[i].store(copy ? kWritten : 0, std::memory_order_relaxed);
        if (!copy) {
            flush();
            continue;
        }
        if (!runs)
            run = i;
        ++runs;
    }
    flush();
    if (top > guarded)
        std::memcpy(to + guarded, gRegion.base + guarded, top - guarded);
    gAhead.active.store(false, std::memory_order_release);
    give_spare(room);
    room = std::exchange(gAhead.room, nullptr);
    room->prepared = std::max(room->prepared, top);
    return true;
}

}  // namespace

Snapshot::~Snapshot() {
    give_spare(room_);
}

Snapshot::Snapshot(Snapshot&& other) noexcept
    : room_(std::exchange(other.room_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Snapshot& Snapshot::operator=(Snapshot&& other) noexcept {
    if (this != &other) {
        give_spare(room_);
        room_ = std::exchange(other.room_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void take(Snapshot& out) {
    if (check_on_take())
        stop_on_strays();
    const auto start = std::chrono::steady_clock::now();
    Outside outside;
    std::lock_guard lock(gMutex);
    const size_t top = gRegion.base ? heap().top : 0;
    Room* room = out.room_;
    if (top && finish_ahead(room, top)) {
        out.room_ = room;
    } else if (top) {
        if (!room || room->prepared < top) {
            // Its own room would take fresh pages: a spare made ready ahead serves, else its
            // own if large enough, else a new one (fresh pages all, the cost this avoids).
            if (Room* spare = take_spare(top)) {
                give_spare(room);
                room = spare;
            } else if (!room || room->capacity < top) {
                give_spare(room);
                room = make_room(room_for(top));
                if (!room)
                    throw std::bad_alloc();
            }
        }
        out.room_ = room;
        unpoison(gRegion.base, top);
        copy_region(room->data, gRegion.base, top);
        poison_what_is_free();
        room->prepared = std::max(room->prepared, top);
    }
    out.size_ = top;
    observe(start, top);
}

void restore(const Snapshot& snapshot) {
    std::lock_guard lock(gMutex);
    if (!gRegion.base || snapshot.empty())
        return;
    cancel_ahead(true);
    unpoison(gRegion.base, std::max(heap().top, snapshot.size_));
    copy_region(gRegion.base, snapshot.room_->data, snapshot.size_);
    poison_what_is_free();
}

void prepare_room() {
    if (!available())
        return;
    const size_t top = used();
    const size_t ready = ready_for(top);
    Room* room = nullptr;
    {
        std::lock_guard lock(gRoomsMutex);
        auto& rooms = spare_rooms();
        for (Room* r : rooms)
            if (r->prepared >= ready)
                return;  // one is ready
        // The largest spare is made ready; spares too small for the region as it is now are
        // no use to any later snapshot.
        Outside outside;
        std::erase_if(rooms, [&](Room* r) {
            if (r->capacity >= top)
                return false;
            drop_room(r);
            return true;
        });
        auto largest = std::max_element(rooms.begin(), rooms.end(),
                                        [](Room* a, Room* b) { return a->capacity < b->capacity; });
        if (largest != rooms.end() && (*largest)->capacity >= ready) {
            room = *largest;
            rooms.erase(largest);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    if (!room)
        room = make_room(room_for(top));
    if (!room)
        return;
    prepare(*room, ready, kPreparePerCall);
    give_spare(room);
    observe(start, 0);
}

void prepare_snapshot(long frames) {
    if (!available())
        return;
    if (!copies_ahead() || frames > kAheadFrames) {
        {
            std::lock_guard lock(gMutex);
            cancel_ahead(false);  // not due so soon after all
        }
        prepare_room();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    {
        Outside outside;
        std::lock_guard lock(gMutex);
        advance_ahead(frames);
    }
    observe(start, 0);
}

void set_time_observer(void (*observer)(double seconds, size_t bytes)) {
    gTimeObserver.store(observer, std::memory_order_relaxed);
}

// --- counting and the engine's pools ---

long allocations() {
    return gAllocations.load(std::memory_order_relaxed);
}

void* take_block(size_t bytes) {
    bool grew = false;
    void* p = stage_allocates() ? region_allocate(bytes, kAlign, &grew) : nullptr;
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
void static_begins() {
    ++tStatics;
}
void static_ends() {
    --tStatics;
}
void* allocate(size_t bytes, size_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (auto* observer = gObserver.load(std::memory_order_relaxed))
        observer();
    if (stage_allocates())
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
