// Compiles the precompiled headers that the other targets reuse (see CMakeLists.txt).
