#pragma once
// GL helpers of the renderer (not for use outside engine/render).

#include "engine/render/private/gl_api.h"

#include <string>

namespace eng::gl {

// Compiles and links a program from sources that start with "#version 330 core". For an ES
// context the first line becomes "#version 300 es" with default precisions; the sources keep
// to what both accept. Returns 0 and logs the compiler's words on failure.
GLuint make_program(bool gles, const char* name, const char* vertex, const char* fragment);

// An RGBA8 texture with linear filtering and clamped edges (pixels may be null).
GLuint make_texture(int width, int height, const unsigned char* rgba, bool mipmaps = false,
                    bool repeat = false);

// A colour texture with an optional depth buffer, or a multisampled pair of render buffers.
struct Target {
    GLuint fbo = 0;
    GLuint color = 0;  // texture (or render buffer when samples > 1)
    GLuint depth = 0;  // render buffer, 0 if none
    int width = 0;
    int height = 0;
    int samples = 1;

    bool matches(int w, int h, int s) const {
        return fbo && width == w && height == h && samples == s;
    }
    // (Re)creates the target; false (logged) if the GL cannot complete the framebuffer.
    bool create(int w, int h, bool withDepth, int samples = 1);
    void destroy();
};

}  // namespace eng::gl
