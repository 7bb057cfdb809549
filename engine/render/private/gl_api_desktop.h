#pragma once
// Desktop GL through libepoxy, which loads whatever the context offers: OpenGL 3.3 core or
// OpenGL ES 3.0.
#include <epoxy/gl.h>

namespace eng::gl {
inline bool context_is_desktop() {
    return epoxy_is_desktop_gl();
}
// The context's version times ten (33 for 3.3).
inline int context_version() {
    return epoxy_gl_version();
}
}  // namespace eng::gl
