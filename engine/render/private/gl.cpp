/*
 * Builds linked shader programs, textures and framebuffers, and hands them back as raw GL names
 * that the caller has to delete. A program's two sources are each adapted to the context and
 * compiled before linking, and a failed stage or link ends in 0 with the leftovers deleted. A
 * render target takes its colour image from the texture function, or from a render buffer when
 * multisampled. The calls need a current GL context and leave its bindings changed.
 */
#include "engine/render/private/gl.h"

#include <cstring>

#include "engine/core/log.h"

namespace eng::gl {
namespace {

std::string adapt_source(bool gles, const char* source) {
    std::string s = source;
    static constexpr const char* kDesktop = "#version 330 core\n";
    // Only a source that begins with exactly this line is changed. The replacement keeps the
    // version first, as GLSL demands, and gives ES fragment shaders the float precision they lack
    // by default.
    if (gles && s.rfind(kDesktop, 0) == 0)
        s.replace(0, std::strlen(kDesktop),
                  "#version 300 es\nprecision highp float;\nprecision highp int;\n");
    return s;
}

GLuint compile(bool gles, GLenum stage, const char* name, const char* source) {
    const std::string text = adapt_source(gles, source);
    // Points into text, which must live until glShaderSource has copied it.
    const char* ptr = text.c_str();
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &ptr, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
        log("render: the {} shader '{}' does not compile: {}",
            stage == GL_VERTEX_SHADER ? "vertex" : "fragment", name, info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint make_program(bool gles, const char* name, const char* vertex, const char* fragment) {
    GLuint vs = compile(gles, GL_VERTEX_SHADER, name, vertex);
    GLuint fs = compile(gles, GL_FRAGMENT_SHADER, name, fragment);
    // Both stages have been compiled by now, so one run logs the errors of both; the one that
    // succeeded still has to be deleted.
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here and goes when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof(info) - 1, nullptr, info);
        log("render: the shader program '{}' does not link: {}", name, info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint make_texture(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // The GL's default filter expects mipmaps; without this a texture of one level would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return tex;
}

bool Target::create(int w, int h, bool withDepth, int s) {
    // Must come before samples is overwritten: going from 4 samples to 1, the old colour name is
    // still a render buffer and needs that delete call.
    destroy();
    width = w;
    height = h;
    samples = s;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (samples > 1) {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    } else {
        color = make_texture(w, h, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    if (withDepth) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("render: a {}x{} render target ({} samples) is incomplete (0x{:x})", w, h, samples,
            status);
        // Zeroes fbo, so matches() fails and a caller that checks it tries again.
        destroy();
        return false;
    }
    return true;
}

// Zero names are skipped, so a repeated call does nothing. There is no destructor: the owner calls
// this.
void Target::destroy() {
    if (fbo)
        glDeleteFramebuffers(1, &fbo);
    if (color) {
        if (samples > 1)
            glDeleteRenderbuffers(1, &color);
        else
            glDeleteTextures(1, &color);
    }
    if (depth)
        glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
    width = height = 0;
}

}  // namespace eng::gl
