#pragma once
// The stage's memory: one region of address space that everything a stage makes while it
// plays is allocated in (objects, components and what they hold, routine frames, the physics
// world and Bullet's state), so that the stage's whole state can be copied aside and put back
// as it lay, every pointer in it still good. That is what lets a rewind start from a copy a
// few seconds old instead of playing the stage again from its start.
//
// What is allocated where is decided by the code that runs: inside a Scope (the engine opens
// one around every frame, scene load and the making of its world) the program's operator new
// takes memory from the region; elsewhere, and inside an Outside, from the ordinary heap.
// Engine parts that live beyond one stage's state (the renderer, the sound mixer, the content
// library, the stage's history) open an Outside at their entry points, so their own memory
// is never taken back by a restore. Freeing goes wherever the block came from.
//
// A copy holds the region's used part plus the bytes of the few process-wide objects that
// stage state lives in (the handle table, the random generator, the game's statics), which
// their owners register with keep_with_stage.
//
// The region is not used in AddressSanitizer builds (its blocks would hide the sanitizer's
// checks); available() is then false and a rewind plays the stage from its start.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::stage_memory {

// Reserves the region (address space only; pages are taken as the stage grows). False, with
// the region unused, when the build or the system does not allow it.
bool reserve();
bool available();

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

// `bytes` at `at` are copied with every snapshot and put back with it.
void keep_with_stage(void* at, size_t bytes);
// No longer: `at` is going away.
void forget(void* at);

struct Snapshot {
    std::vector<std::byte> region;
    struct Kept {
        uint64_t serial;  // which keep_with_stage call
        std::vector<std::byte> bytes;
    };
    std::vector<Kept> kept;
};
// Copies the region's used part and the kept bytes into `out` (reusing its room).
void take(Snapshot& out);
// Puts a snapshot back: every block allocated in the region since is gone, every block freed
// since is back, and the kept bytes are as they were.
void restore(const Snapshot& snapshot);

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

}  // namespace eng::stage_memory
