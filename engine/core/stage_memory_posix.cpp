// The stage's memory on POSIX systems: address space reserved with no access, made readable and
// writable a step at a time as the stage grows (pages are taken by the system when first written).
// Writes are tracked by making pages read-only and catching the fault of the first write to one.

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "engine/core/stage_memory_platform.h"

namespace eng::stage_memory::platform {

void* reserve_space(size_t bytes) {
    void* base =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

bool commit(void* at, size_t bytes) {
    return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void release_space(void* at, size_t bytes) {
    munmap(at, bytes);
}

bool tracks_writes() {
    return true;
}

size_t page_size() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

bool protect(void* at, size_t bytes, bool writable) {
    return mprotect(at, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

namespace {
std::atomic<bool (*)(void*)> gHandler{nullptr};
struct sigaction gPrevious;

void on_fault(int signal, siginfo_t* info, void* context) {
    if (auto* handler = gHandler.load(std::memory_order_acquire))
        if (handler(info->si_addr))
            return;  // the write is done again, now allowed
    // Not ours: as the handler before would have, or the default (the program stops).
    if (gPrevious.sa_flags & SA_SIGINFO) {
        if (gPrevious.sa_sigaction) {
            gPrevious.sa_sigaction(signal, info, context);
            return;
        }
    } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
        return;
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
}
}  // namespace

void on_write_fault(bool (*handler)(void* address)) {
    if (gHandler.exchange(handler) != nullptr)
        return;
    struct sigaction action = {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &gPrevious);
}

}  // namespace eng::stage_memory::platform
