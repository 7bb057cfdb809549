#pragma once
// WebGL 2 in a browser: OpenGL ES 3.0 through its own headers, no loader. A few names the
// renderer shares with desktop GL have no meaning here and are given harmless values.
#include <GLES3/gl3.h>

#ifndef GL_TEXTURE_CUBE_MAP_SEAMLESS
#define GL_TEXTURE_CUBE_MAP_SEAMLESS 0x884F  // always on in ES 3
#endif
#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642  // point sizes always come from the shader in ES 3
#endif

namespace eng::gl {
inline bool context_is_desktop() {
    return false;
}
inline int context_version() {
    return 30;  // WebGL 2 is OpenGL ES 3.0
}
}  // namespace eng::gl
