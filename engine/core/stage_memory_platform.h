#pragma once
// What the stage's memory asks of the system it runs on, one file per kind of system:
// stage_memory_posix.cpp (address space reserved and made usable a step at a time),
// stage_memory_heap.cpp (systems that give no such reservation: the region is one block of
// the ordinary heap), stage_memory_scan_linux.cpp / stage_memory_scan_none.cpp (looking
// through the program's globals for pointers into the region).

#include <cstddef>
#include <string>

namespace eng::stage_memory::platform {

// Address space for `bytes`, none of it usable yet; null where the system reserves none.
void* reserve_space(size_t bytes);
// Makes `bytes` at `at` (inside a reservation) usable for reading and writing.
bool commit(void* at, size_t bytes);
void release_space(void* at, size_t bytes);

// Write tracking in a reservation: pages made read-only, and a write to one handed to a
// handler that may make it writable again. False where the system cannot (nothing is done).
bool tracks_writes();
size_t page_size();
bool protect(void* at, size_t bytes, bool writable);
// `handler(address)` is called on every fault; it returns true when it made the write that
// faulted possible, false to let the fault go on as it would have.
void on_write_fault(bool (*handler)(void* address));

// Calls `found` for every pointer-sized word in the program's writable globals and in the
// calling thread's thread-locals whose value lies in [from, to). False where the system gives
// no way to find them (nothing is called then).
using Found = void (*)(const void* at, const void* value, void* context);
bool scan_globals(const void* from, const void* to, Found found, void* context);
// Where `at` lies, for a report: the file it belongs to, an offset in it, a symbol if known.
std::string describe(const void* at);

}  // namespace eng::stage_memory::platform
