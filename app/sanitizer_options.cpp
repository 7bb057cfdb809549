// In a sanitizer build, a sanitizer's report ends the game with exit code 99, so it is never
// taken for one of the game's own codes (1 means a file failed to load).

#ifdef ORBIT_SANITIZE
extern "C" const char* __asan_default_options() {
    return "exitcode=99";
}
extern "C" const char* __ubsan_default_options() {
    return "exitcode=99:print_stacktrace=1";
}
extern "C" const char* __lsan_default_options() {
    return "exitcode=99";
}
#endif
