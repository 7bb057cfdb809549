// Post: the multisampled scene resolved into the scene target, bloom at half, quarter and
// eighth resolution, and the one pass that scales the scene (drawn at render scale) up to
// the window and adds the bloom.

#include <algorithm>

#include "engine/render/private/renderer_impl.h"

namespace eng {

void Renderer::Impl::fullscreen_pass(const gl::Target* target, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
    glViewport(0, 0, width, height);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
    stats.postPasses += static_cast<float>(width) * static_cast<float>(height);
}

void Renderer::Impl::resolve_multisample(int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void Renderer::Impl::run_post(bool bloom, const PostVolume* volume, int windowWidth,
                              int windowHeight) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    if (bloom) {
        auto size = [](int v, int div) { return std::max(1, v / div); };
        const int w = scene.width, h = scene.height;
        if (!half.matches(size(w, 2), size(h, 2), 1))
            half.create(size(w, 2), size(h, 2), false);
        if (!quarterA.matches(size(w, 4), size(h, 4), 1)) {
            quarterA.create(size(w, 4), size(h, 4), false);
            quarterB.create(size(w, 4), size(h, 4), false);
        }
        if (!eighthA.matches(size(w, 8), size(h, 8), 1)) {
            eighthA.create(size(w, 8), size(h, 8), false);
            eighthB.create(size(w, 8), size(h, 8), false);
        }
        glUseProgram(downProgram);
        glUniform1i(downTexture, 0);
        auto down = [&](const gl::Target& from, const gl::Target& to, float threshold) {
            glBindTexture(GL_TEXTURE_2D, from.color);
            glUniform2f(downTexel, 1.0f / static_cast<float>(from.width),
                        1.0f / static_cast<float>(from.height));
            glUniform1f(downThreshold, threshold);
            fullscreen_pass(&to, to.width, to.height);
        };
        auto blur = [&](gl::Target& a, gl::Target& b) {
            glUseProgram(blurProgram);
            glUniform1i(blurTexture, 0);
            glBindTexture(GL_TEXTURE_2D, a.color);
            glUniform2f(blurStep, 1.0f / static_cast<float>(a.width), 0.0f);
            fullscreen_pass(&b, b.width, b.height);
            glBindTexture(GL_TEXTURE_2D, b.color);
            glUniform2f(blurStep, 0.0f, 1.0f / static_cast<float>(a.height));
            fullscreen_pass(&a, a.width, a.height);
        };
        down(scene, half, std::clamp(volume->bloomThreshold, 0.0f, 0.99f));
        down(half, quarterA, -1.0f);
        blur(quarterA, quarterB);
        glUseProgram(downProgram);
        down(quarterA, eighthA, -1.0f);
        blur(eighthA, eighthB);
    }
    glUseProgram(compositeProgram);
    glUniform1i(compScene, 0);
    glUniform1i(compNear, 1);
    glUniform1i(compFar, 2);
    glUniform1f(compBloom, bloom ? std::max(volume->bloomIntensity, 0.0f) : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloom ? quarterA.color : whiteTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, bloom ? eighthA.color : whiteTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    fullscreen_pass(nullptr, windowWidth, windowHeight);
}

}  // namespace eng
