#pragma once
// Compiled into Dear ImGui's OpenGL ES 3 backend in the browser build (engine/ui/CMakeLists.txt).
//
// The backend asks GL for a dozen state values every frame, to put them back after drawing the
// UI. In a browser each such question is a synchronous trip to the GPU process (about a tenth
// of a millisecond each, a tenth of a frame in all). The engine knows the answers: the
// renderer draws its overlays with the window's framebuffer bound, the viewport over the whole
// window, depth test, face culling and scissor off, and alpha blending on
// (Renderer::draw_frame), and after the overlays it binds no program and no vertex array. So
// the backend is answered from that, and every other question still goes to GL.

#include <GLES3/gl3.h>
#include <imgui.h>

namespace eng::ui_gl_state {

// The window's size in pixels as the UI draws it.
inline void window_box(GLint* v) {
    const ImDrawData* d = ImGui::GetDrawData();
    v[0] = 0;
    v[1] = 0;
    v[2] = d ? static_cast<GLint>(d->DisplaySize.x * d->FramebufferScale.x) : 0;
    v[3] = d ? static_cast<GLint>(d->DisplaySize.y * d->FramebufferScale.y) : 0;
}

inline void known_integer(GLenum name, GLint* v) {
    switch (name) {
        case GL_ACTIVE_TEXTURE:
            *v = GL_TEXTURE0;
            return;
        case GL_CURRENT_PROGRAM:
        case GL_TEXTURE_BINDING_2D:
        case GL_SAMPLER_BINDING:
        case GL_ARRAY_BUFFER_BINDING:
        case GL_VERTEX_ARRAY_BINDING:
            *v = 0;
            return;
        case GL_VIEWPORT:
        case GL_SCISSOR_BOX:
            window_box(v);
            return;
        case GL_BLEND_SRC_RGB:
        case GL_BLEND_SRC_ALPHA:
            *v = GL_SRC_ALPHA;
            return;
        case GL_BLEND_DST_RGB:
        case GL_BLEND_DST_ALPHA:
            *v = GL_ONE_MINUS_SRC_ALPHA;
            return;
        case GL_BLEND_EQUATION_RGB:
        case GL_BLEND_EQUATION_ALPHA:
            *v = GL_FUNC_ADD;
            return;
        default:
            glGetIntegerv(name, v);  // set-up questions (version, extensions), asked once
    }
}

inline GLboolean known_enabled(GLenum cap) {
    return cap == GL_BLEND ? GL_TRUE : GL_FALSE;
}

}  // namespace eng::ui_gl_state

#define glGetIntegerv eng::ui_gl_state::known_integer
#define glIsEnabled eng::ui_gl_state::known_enabled
