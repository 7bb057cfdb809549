// A function's static made for the first time inside a stage (a keeper made on first use, a
// library's table built lazily) lives for the whole process, so its memory must never be the
// stage's: a snapshot put back would hand that memory out again while the static still uses
// it. The compiler brackets the making of every such static with the runtime's guard calls;
// where the linker can wrap them (-Wl,--wrap, set up with this file in engine/CMakeLists.txt),
// they tell the stage's memory that a static is being made, and what is allocated meanwhile
// comes from the ordinary heap, whatever Scope is open.

#include "engine/core/stage_memory.h"

// The guard's type differs between ABIs (64 bits, 32 on 32-bit ARM); it is only passed on.
extern "C" {
int __real___cxa_guard_acquire(void* guard);
void __real___cxa_guard_release(void* guard);
void __real___cxa_guard_abort(void* guard);

int __wrap___cxa_guard_acquire(void* guard) {
    const int first = __real___cxa_guard_acquire(guard);
    if (first)
        eng::stage_memory::detail::static_begins();
    return first;
}

void __wrap___cxa_guard_release(void* guard) {
    eng::stage_memory::detail::static_ends();
    __real___cxa_guard_release(guard);
}

void __wrap___cxa_guard_abort(void* guard) {
    eng::stage_memory::detail::static_ends();
    __real___cxa_guard_abort(guard);
}
}
