#pragma once
// The stage's memory: one region that everything a stage makes while it plays is allocated in
// (objects, components and what they hold, routine frames, the physics world and Bullet's
// state), so that the stage's whole state can be copied aside and put back as it lay, every
// pointer in it still good. That is what lets a rewind start from a copy a few seconds old
// instead of playing the stage again from its start.
//
// What is allocated where is decided by the code that runs: inside a Scope (the engine opens
// one around every frame, scene load and the making of its world) the program's operator new
// takes memory from the region; elsewhere, and inside an Outside, from the ordinary heap.
// Engine parts that live beyond one stage's state (the renderer, the sound mixer, the content
// library, the stage's history) open an Outside at their entry points, so their own memory
// is never taken back by a restore. Freeing goes wherever the block came from. A function's
// static made for the first time inside a Scope is made on the ordinary heap all the same
// (it outlives the stage; see stage_memory_static_guards.cpp), and strays() finds globals
// that hold on to the stage's memory anyway.
//
// The region's size is fixed when it is reserved (the game's content says how much its
// largest stage needs; see reserve). Where the system allows it, that much address space is
// reserved and pages are taken as the stage grows; elsewhere (WebAssembly, 32-bit systems)
// the region is one block of the ordinary heap. A stage that outgrows it goes on with its
// memory from the heap, and no further snapshot is taken (available() turns false).
//
// A copy holds the region's used part and nothing else: what a stage's state lives in is made
// in the region and reached through the engine's world. Where the system
// tracks writes (a reserved region), the copy is made ahead over the last frames before a
// snapshot is due, each piece made read-only as it is copied and marked by its first write
// since; the snapshot then copies only the pages marked (prepare_snapshot). Pages of the
// region may so be read-only at any time: the program's own first write makes a page writable
// again, but a system call asked to write into the stage's memory (a file read into a stage's
// buffer) would fail, so such reads go to memory outside (an Outside).
//
// In an AddressSanitizer build free and unused blocks of the region are poisoned, so a use of
// one is reported as with the ordinary heap; snapshots there are copied whole, in their frame
// (the sanitizer catches faults itself).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::stage_memory {

enum class Form {
    none,        // no region: every block from the ordinary heap
    reserved,    // address space reserved, pages taken as the stage grows
    heap_block,  // one block of the ordinary heap
};

// What a region is reserved with when the content does not say (EngineConfig).
inline constexpr size_t kDefaultBytes = size_t{256} << 20;

// Makes the region, `bytes` of it, in `form` (reserved falls back to heap_block where the
// system gives no reservation or addresses are 32 bits wide). The first call of a process
// decides; later ones only say whether there is one. False, with no region, when not even the
// heap block can be had.
bool reserve(size_t bytes = kDefaultBytes, Form form = Form::reserved);
// There is a region and the stage has not outgrown it.
bool available();
Form form();
size_t size();
// Bytes of the region in use (its high-water mark, the allocator's own state included).
size_t used();

// While one lives on this thread, operator new allocates in the region (when available).
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool previous_;
};

// While one lives on this thread, operator new allocates on the ordinary heap.
class Outside {
public:
    Outside();
    ~Outside();
    Outside(const Outside&) = delete;
    Outside& operator=(const Outside&) = delete;

private:
    bool previous_;
};

bool in_stage();
bool owns(const void* p);

// The `bytes` at `at` (a global) point into the region on purpose, at things made before the
// stage's first snapshot that live as long as the stage (the handle directory's worlds): a
// snapshot put back never takes those away, and strays() passes over them.
void points_into_stage(const void* at, size_t bytes);

// A copy of the stage's memory. Its room is kept when it is dropped, for the next snapshot to
// be taken into without the system first handing out fresh pages.
class Snapshot {
public:
    Snapshot() = default;
    ~Snapshot();
    Snapshot(Snapshot&& other) noexcept;
    Snapshot& operator=(Snapshot&& other) noexcept;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // Bytes of the region it holds (0: none taken).
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    friend void take(Snapshot& out);
    friend void restore(const Snapshot& snapshot);
    struct Room* room_ = nullptr;
    size_t size_ = 0;
};
// Copies the region's used part into `out` (reusing its room, or a room
// made ready by prepare_room when its own is too small).
void take(Snapshot& out);
// Puts a snapshot back: every block allocated in the region since is gone, every block freed
// since is back.
void restore(const Snapshot& snapshot);
// Does a little of the work a coming snapshot needs (at most a quarter of a MiB of fresh pages a
// call): one spare room with its pages taken, large enough for the region's used part and then
// some. Called after every frame of a stage that takes snapshots.
void prepare_room();
// As prepare_room, knowing the next snapshot is `frames` frames away: over the last few frames
// before it, where the system tracks writes (a reserved region), the region is copied ahead
// into the room a piece a frame, and the snapshot then copies only the pages written since.
void prepare_snapshot(long frames);
// Called with each take's wall time and bytes, and each prepare's wall time (bytes 0),
// while set (a bench); none by default.
void set_time_observer(void (*observer)(double seconds, size_t bytes));

// A pointer into the region held where a snapshot does not reach: in a global or a
// thread-local of the calling thread outside what points_into_stage names. A snapshot put back
// can hand the memory it points to out again while the global still uses it.
struct Stray {
    const void* at;     // the global holding it
    const void* value;  // where in the region it points
    std::string where;  // the global's file and offset, for a report
};
std::vector<Stray> strays();
// Whether strays() can look on this system (it finds none where it cannot).
bool strays_seen();
// Every take() looks for strays first and stops the program naming them, when set (by default
// when ORBIT_STAGE_CHECKS=1 is in the environment).
void set_check_on_take(bool check);

// Every operator new so far (region and heap), for the benches that count allocations.
long allocations();
// A block for the engine's own pools of stage things (objects, Bullet's memory, routine
// frames), taken inside a Scope: as operator new there, but counted as an allocation only
// when the region grows for it. A freed block of its size handed out again is no trip to
// the heap, as it was none from the pools it stands in for.
void* take_block(size_t bytes);
void give_block(void* p);
// Called on every operator new while set (a bench tracing what still allocates); none by default.
void set_allocation_observer(void (*observer)());

namespace detail {
// A function's static begins and ends being made on this thread (the runtime's guards).
void static_begins();
void static_ends();
}  // namespace detail

}  // namespace eng::stage_memory
