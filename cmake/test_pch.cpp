// Compiles the precompiled headers that the test programs reuse (see tests/CMakeLists.txt).
