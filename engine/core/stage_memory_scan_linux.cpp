// Looking through the program's globals on Linux: every loaded file's writable segments (its
// data and zero-filled globals) and the calling thread's block of its thread-locals.

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>

#include "engine/core/stage_memory_platform.h"

namespace eng::stage_memory::platform {

namespace {

struct Search {
    uintptr_t from;
    uintptr_t to;
    Found found;
    void* context;
};

// Reads globals of every kind, the sanitizer's guard zones around them included.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
void scan(const Search& s, uintptr_t begin, uintptr_t end) {
    begin = (begin + sizeof(void*) - 1) & ~uintptr_t{sizeof(void*) - 1};
    for (uintptr_t at = begin; at + sizeof(void*) <= end; at += sizeof(void*)) {
        const uintptr_t value = *reinterpret_cast<const uintptr_t*>(at);
        if (value >= s.from && value < s.to)
            s.found(reinterpret_cast<const void*>(at), reinterpret_cast<const void*>(value),
                    s.context);
    }
}

int each_file(dl_phdr_info* info, size_t, void* data) {
    const Search& s = *static_cast<const Search*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_W)) {
            const uintptr_t begin = info->dlpi_addr + h.p_vaddr;
            scan(s, begin, begin + h.p_memsz);
        } else if (h.p_type == PT_TLS && info->dlpi_tls_data) {
            const auto begin = reinterpret_cast<uintptr_t>(info->dlpi_tls_data);
            scan(s, begin, begin + h.p_memsz);
        }
    }
    return 0;
}

}  // namespace

bool scan_globals(const void* from, const void* to, Found found, void* context) {
    if (from >= to)
        return true;  // nothing to look for, but the globals could be looked through
    const Search s{reinterpret_cast<uintptr_t>(from), reinterpret_cast<uintptr_t>(to), found,
                   context};
    dl_iterate_phdr(each_file, const_cast<Search*>(&s));
    return true;
}

std::string describe(const void* at) {
    Dl_info info{};
    if (!dladdr(at, &info) || !info.dli_fname)
        return "a global";
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%zx",
                  static_cast<size_t>(static_cast<const char*>(at) -
                                      static_cast<const char*>(info.dli_fbase)));
    std::string where = std::string(info.dli_fname) + offset;
    if (info.dli_sname)
        where += std::string(" (") + info.dli_sname + ")";
    return where;
}

}  // namespace eng::stage_memory::platform
