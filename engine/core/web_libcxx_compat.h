#pragma once
// The browser build's bridge to C++20 library parts that Emscripten 3.1.6's libc++ (version 13)
// lacks, included first in every file of that build (cmake/web.cmake). What it bridges:
//
//   <coroutine>        std::coroutine_handle and friends, from <experimental/coroutine>
//                      (web_std/coroutine)
//   <memory_resource>  std::pmr's memory_resource, new_delete_resource and the two pool
//                      resources (web_std/memory_resource)
//   <charconv>         std::from_chars and std::to_chars for float and double, below: libc++ 13
//                      has them for whole numbers only
//   renameat2          the C library's rename that never replaces (RENAME_NOREPLACE), below:
//                      the browser's file system runs on one thread, so a look before the
//                      rename is as good as the kernel's check
//
// Each keeps the standard's contract (what the game's sources rely on): the numbers read and
// written here are those of the C library's strtod and printf in the "C" locale, the only
// locale of a browser build. The desktop build never includes this file.

#if defined(__EMSCRIPTEN__) && defined(__cplusplus)

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

namespace orbit_web_detail {

// The standard's from_chars for "general" numbers: an optional '-', then digits with an
// optional point and exponent, or "inf", "infinity", "nan"; no blank, no '+', no hex.
template <class F, class Parse>
from_chars_result floating_from_chars(const char* first, const char* last, F& value, Parse parse) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                       *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, errc::invalid_argument};
    // strtod would read "0x..." as hex: the standard reads the "0" alone.
    string text(first, last);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<size_t>(p + 1 - first));
    char* end = nullptr;
    errno = 0;
    const F parsed = parse(text.c_str(), &end);
    if (end == text.c_str())
        return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE)
        return {stop, errc::result_out_of_range};
    value = parsed;
    return {stop, errc{}};
}

// The shortest text that reads back as the same number, as the standard's plain to_chars.
template <class F, class Parse>
to_chars_result floating_to_chars(char* first, char* last, F value, int maxDigits, Parse parse) {
    char buffer[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (parse(buffer, nullptr) == value || value != value)
            break;
    }
    if (n < 0 || n > last - first)
        return {last, errc::value_too_large};
    std::memcpy(first, buffer, static_cast<size_t>(n));
    return {first + n, errc{}};
}

}  // namespace orbit_web_detail

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return orbit_web_detail::floating_from_chars(first, last, value, ::strtof);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return orbit_web_detail::floating_from_chars(first, last, value, ::strtod);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return orbit_web_detail::floating_to_chars(first, last, value, 9, ::strtof);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return orbit_web_detail::floating_to_chars(first, last, value, 17, ::strtod);
}

}  // namespace std

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
inline int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                     unsigned flags) {
    if (flags & ~unsigned{RENAME_NOREPLACE}) {
        errno = EINVAL;
        return -1;
    }
    if ((flags & RENAME_NOREPLACE) && ::faccessat(newdirfd, newpath, F_OK, 0) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(olddirfd, oldpath, newdirfd, newpath);
}
#endif

#endif
