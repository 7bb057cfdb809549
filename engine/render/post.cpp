// Post: the multisampled scene resolved into the scene target, bloom at quarter and eighth
// resolution merged into one glow, the one pass that scales the scene (drawn at render scale)
// up to the window, and the glow added over the parts of the window that have any.
//
// On a software rasteriser each pass costs about 4 ns a pixel for every filtered sample it
// takes, and a wait for the rasteriser's threads besides. The glow there is the eighth level
// alone, which leaves out the quarter level's blur and the merge of the two (seven passes
// instead of ten; the bloom takes about a fifth less time). Light still spreads as far around
// what is bright; right at its edge the glow is softer.

#include <algorithm>

#include "engine/render/private/renderer_impl.h"

namespace eng {

namespace {
// The eighth level's share of the glow where it is the whole glow. Less than the two levels'
// shares together (1.6): alone it lays about as much light a few pixels out from a bright
// edge as the two do, and within a fifth of it out to 20 pixels.
constexpr float kSoftwareGlowWeight = 1.2f;
}  // namespace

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

void Renderer::Impl::run_post(bool bloom, const PostVolume* volume, bool direct, int windowWidth,
                              int windowHeight) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    const gl::Target* glow = nullptr;  // what is added over the window
    float glowWeight = 1.0f;
    if (bloom) {
        auto size = [](int v, int div) { return std::max(1, v / div); };
        const int w = direct ? windowWidth : scene.width;
        const int h = direct ? windowHeight : scene.height;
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
        const float threshold = std::clamp(volume->bloomThreshold, 0.0f, 0.99f);
        if (direct) {
            // The window cannot be read as a texture: a filtered copy at half size (each texel
            // the mean of a 2x2 block) stands in for it, and the threshold reads that.
            if (!half.matches(size(w, 2), size(h, 2), 1))
                half.create(size(w, 2), size(h, 2), false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, half.fbo);
            glBlitFramebuffer(0, 0, w, h, 0, 0, half.width, half.height, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
            stats.postPasses += static_cast<float>(half.width) * static_cast<float>(half.height);
            down(half, quarterA, threshold);
        } else {
            // Straight from the scene to a quarter: the threshold sees 4x4 boxes, as it would
            // from a half-size level, for a sixteenth of the scene's pixels.
            down(scene, quarterA, threshold);
        }
        if (software) {
            down(quarterA, eighthA, -1.0f);
            blur(eighthA, eighthB);
            glow = &eighthA;
            glowWeight = kSoftwareGlowWeight;
        } else {
            blur(quarterA, quarterB);
            glUseProgram(downProgram);
            down(quarterA, eighthA, -1.0f);
            blur(eighthA, eighthB);
            // Both levels into one glow (quarterB is free again after the blur).
            glUseProgram(glowProgram);
            glUniform1i(glowNear, 0);
            glUniform1i(glowFar, 1);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, eighthA.color);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, quarterA.color);
            fullscreen_pass(&quarterB, quarterB.width, quarterB.height);
            glow = &quarterB;
        }
        // One texel per 8 x 8 block of the glow: which blocks have any.
        const int tilesX = (glow->width + 7) / 8, tilesY = (glow->height + 7) / 8;
        if (!glowTiles.matches(tilesX, tilesY, 1))
            glowTiles.create(tilesX, tilesY, false);
        glUseProgram(glowTileProgram);
        glUniform1i(glowTileSource, 0);
        glBindTexture(GL_TEXTURE_2D, glow->color);
        fullscreen_pass(&glowTiles, tilesX, tilesY);
    }
    if (direct) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
    } else {
        const int exact = scene.width == windowWidth && scene.height == windowHeight ? 1 : 0;
        glUseProgram(compositePrograms[exact]);
        glUniform1i(compositeScene[exact], 0);
        glBindTexture(GL_TEXTURE_2D, scene.color);
        fullscreen_pass(nullptr, windowWidth, windowHeight);
    }
    if (bloom) {
        // The glow is added only over the tiles that have some: a dark tile would add exact
        // zeros, and most of a sky has no glow.
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(glowQuadProgram);
        glUniform1i(glowQuadGlow, 0);
        glUniform1i(glowQuadTiles, 1);
        glUniform1f(glowQuadBloom, glowWeight * std::max(volume->bloomIntensity, 0.0f));
        glUniform2f(glowQuadTileUV, 8.0f / static_cast<float>(glow->width),
                    8.0f / static_cast<float>(glow->height));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, glowTiles.color);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, glow->color);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 6 * glowTiles.width * glowTiles.height);
        stats.drawCalls++;
        glDisable(GL_BLEND);
    }
}

}  // namespace eng
