# The browser build (Emscripten): the libraries the desktop takes from Debian's packages come
# from ORBIT_WEB_PREFIX instead, compiled for the web from Debian's source packages by
# tools/web.sh. Each gets the target name the desktop build links, so the modules' own
# CMakeLists stay the same. Header-only libraries are pointed at by their own folder alone
# (never /usr/include, whose C library headers are not the web's).
set(ORBIT_WEB_PREFIX "" CACHE PATH "Libraries compiled for the web (tools/web.sh makes them)")
set(ORBIT_WEB_IMGUI_SOURCE "" CACHE PATH "Dear ImGui's source folder (for its OpenGL ES 3 backend)")
if(NOT ORBIT_WEB_PREFIX OR NOT EXISTS "${ORBIT_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "ORBIT_WEB_PREFIX must name the web libraries' folder: run tools/web.sh")
endif()
set(ORBIT_TESTS OFF CACHE BOOL "" FORCE)
set(ORBIT_BENCH OFF CACHE BOOL "" FORCE)
set(web_lib "${ORBIT_WEB_PREFIX}/lib")
set(web_inc "${ORBIT_WEB_PREFIX}/include")

function(orbit_web_library name)
  cmake_parse_arguments(arg "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${arg_LIBS}"
                        INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
                        INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}")
endfunction()

orbit_web_library(SDL2::SDL2 LIBS "${web_lib}/libSDL2.a" INCLUDES "${web_inc};${web_inc}/SDL2")
orbit_web_library(SDL2_mixer::SDL2_mixer LIBS "${web_lib}/libSDL2_mixer.a;SDL2::SDL2"
                  INCLUDES "${web_inc}/SDL2")
orbit_web_library(PkgConfig::BULLET
                  LIBS "${web_lib}/libBulletDynamics.a;${web_lib}/libBulletCollision.a;${web_lib}/libLinearMath.a"
                  INCLUDES "${web_inc}/bullet")
# Like Debian's imgui package, it brings stb's headers along.
orbit_web_library(PkgConfig::IMGUI LIBS "${web_lib}/libimgui.a" INCLUDES "${web_inc}/imgui;/usr/include/stb")
orbit_web_library(fmt::fmt LIBS "${web_lib}/libfmt.a" INCLUDES "${web_inc}")
# The GL of the web is WebGL 2 through the GLES 3 headers; no loader.
orbit_web_library(PkgConfig::EPOXY)
orbit_web_library(Threads::Threads)
orbit_web_library(PkgConfig::STB INCLUDES "/usr/include/stb")
# Copies of the header-only libraries' folders, so that the include path names them alone.
foreach(dir glm nlohmann)
  file(COPY "/usr/include/${dir}" DESTINATION "${CMAKE_BINARY_DIR}/web-headers")
endforeach()
orbit_web_library(glm::glm INCLUDES "${CMAKE_BINARY_DIR}/web-headers")
orbit_web_library(nlohmann_json::nlohmann_json INCLUDES "${CMAKE_BINARY_DIR}/web-headers")

# What the standard library of this Emscripten lacks, bridged for every file (see the header).
add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/engine/core/web_libcxx_compat.h")
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/engine/core/web_std")
add_compile_options(-Wno-deprecated-experimental-coroutine)

set(ORBIT_HOST_MAKE_SOUNDS "" CACHE FILEPATH "tools/make_sounds.cpp built for this machine")
if(NOT EXISTS "${ORBIT_HOST_MAKE_SOUNDS}")
  message(FATAL_ERROR "ORBIT_HOST_MAKE_SOUNDS must name the sound synthesiser built for this machine")
endif()
