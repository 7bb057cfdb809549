// The sprite passes, drawn after the opaque meshes with depth test on and depth writes off:
// trail ribbons (thinned on screen to a triangle budget), particles (alpha-blended, then
// additive) and lens flares in screen space over everything.

#include <algorithm>
#include <cmath>

#include "engine/render/private/renderer_impl.h"

namespace eng {

using detail::SpriteStream;
using detail::SpriteVertex;
using detail::TrailVertex;

namespace {
// Trails: a point is kept when it lies this many pixels from the last kept one, coarser when
// all trails together would pass the budget (with the meshes of 1,000 small bodies the frame
// stays under 30,000 triangles).
constexpr float kTrailPixels = 3.0f;
constexpr int kTrailTriangleBudget = 11000;
// On a software rasteriser every thin triangle costs its set-up on the CPU: the same sky takes
// coarser trails there (a ribbon's bends then lie about 4 pixels apart instead of 3 in the
// crowded sky of the 1,000 body view; a few trails stay as smooth as before).
constexpr int kSoftwareTrailTriangleBudget = 6000;
}  // namespace

void Renderer::Impl::draw_stream(SpriteStream& stream, GLuint tex, const Mat4& transform) {
    if (stream.indices.empty())
        return;
    if (tex) {
        glUseProgram(spriteProgram);
        glUniformMatrix4fv(spriteTransform, 1, GL_FALSE, &transform[0][0]);
        glUniform1i(spriteTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
    } else {
        glUseProgram(trailProgram);
        glUniformMatrix4fv(trailTransform, 1, GL_FALSE, &transform[0][0]);
    }
    glBindVertexArray(stream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream.vertices.size() * sizeof(SpriteVertex)),
                 stream.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream.indices.size() * sizeof(uint32_t)),
                 stream.indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(stream.indices.size()), GL_UNSIGNED_INT,
                   nullptr);
    glBindVertexArray(0);
    stats.drawCalls++;
    stats.triangles += static_cast<int>(stream.indices.size() / 3);
}

void Renderer::Impl::draw_trails(float renderScale) {
    SpriteStream& s = trailStream;
    const float now = world.time().time();
    const float unitsPerPixelAtOne = 1.0f / std::max(pixelsPerUnitAtOne * renderScale, 1e-6f);
    std::vector<TrailVertex>& kept = trailKept;
    // Builds every ribbon, skipping points closer than `pixels` on screen to the last kept
    // one, so a far or slow trail costs few triangles.
    auto build = [&](float pixels) {
        s.clear();
        for (TrailRenderer* t : lists().trails.items) {
            const float life = t->time();
            if (!(life > 0.0f))
                continue;
            const auto points = t->points();
            kept.clear();
            Vec3 last{0.0f};
            auto consider = [&](const Vec3& p, float along, bool force) {
                if (!kept.empty() && !force) {
                    const float tolerance =
                        pixels * unitsPerPixelAtOne * glm::length(p - cameraPosition);
                    if (glm::dot(p - last, p - last) < tolerance * tolerance)
                        return;
                }
                kept.push_back({p, std::clamp(along, 0.0f, 1.0f)});
                last = p;
            };
            // Newest first: the head at the object, then the points back to the oldest.
            if (t->emitting) {
                const Vec3 head = t->game_object().position();
                if (is_finite(head))
                    consider(head, 0.0f, true);
            }
            for (size_t i = points.size(); i-- > 0;)
                consider(points[i].position, (now - points[i].birth) / life, i == 0);
            if (kept.size() < 2)
                continue;
            const auto base = static_cast<uint32_t>(s.vertices.size());
            for (size_t i = 0; i < kept.size(); ++i) {
                const Vec3 prev = kept[i == 0 ? 0 : i - 1].p;
                const Vec3 next = kept[i + 1 < kept.size() ? i + 1 : i].p;
                Vec3 side = glm::cross(next - prev, kept[i].p - cameraPosition);
                const float len = glm::length(side);
                side = len > 1e-12f ? side / len : cameraUp;
                const float halfWidth = 0.5f * t->width_at(kept[i].along);
                const Vec4 color = t->color_at(kept[i].along);
                s.vertices.push_back({kept[i].p - side * halfWidth, {0.5f, 0.0f}, color});
                s.vertices.push_back({kept[i].p + side * halfWidth, {0.5f, 1.0f}, color});
            }
            for (uint32_t i = 0; i + 1 < kept.size(); ++i) {
                const uint32_t a = base + 2 * i;
                s.indices.insert(s.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
            }
        }
        return static_cast<int>(s.indices.size() / 3);
    };
    // Smooth trails while there are few; a crowded sky shares a fixed budget of triangles
    // by coarsening every trail alike. The spacing starts from last frame's, which the sky
    // seldom outgrows from one frame to the next, so most frames build the ribbons once.
    const int budget = software ? kSoftwareTrailTriangleBudget : kTrailTriangleBudget;
    const float pixels = std::max(trailPixels, kTrailPixels);
    const int triangles = build(pixels);
    if (triangles > budget) {
        trailPixels = pixels * 1.15f * static_cast<float>(triangles) / static_cast<float>(budget);
        build(trailPixels);
    } else if (triangles < budget * 4 / 5) {
        // Room to spare: a little smoother next frame (a tenth closer stays under the budget).
        trailPixels = std::max(kTrailPixels, pixels * 0.9f);
    }
    if (s.indices.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int before = stats.triangles;
    draw_stream(s, 0, viewProj);
    stats.trailTriangles = stats.triangles - before;
}

void Renderer::Impl::draw_particles() {
    alphaParticles.clear();
    addParticles.clear();
    for (ParticleSystem* ps : lists().particles.items) {
        SpriteStream& s = ps->additive ? addParticles : alphaParticles;
        for (const ParticleSystem::Particle& p : ps->particles()) {
            const float life = p.age / std::max(p.lifetime, 1e-6f);
            const float half = 0.5f * ps->size_at(life);
            if (!(half > 0.0f) || !is_finite(p.position))
                continue;
            s.quad(p.position, cameraRight * half, cameraUp * half, ps->color_at(life));
            stats.particles++;
        }
    }
    if (alphaParticles.indices.empty() && addParticles.indices.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_stream(alphaParticles, discTexture, viewProj);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw_stream(addParticles, discTexture, viewProj);
}

void Renderer::Impl::draw_flares(int width, int height) {
    flareStream.clear();
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    // Sprites along the line from the source (t = 0) through the centre (t = 1) and beyond:
    // position, size (fraction of the screen height) and tint.
    struct Element {
        float t;
        float size;
        Vec4 tint;
        bool ring;
    };
    static const Element kElements[] = {
        {0.0f, 0.20f, {1.0f, 1.0f, 1.0f, 0.8f}, false},
        {0.0f, 0.45f, {1.0f, 0.9f, 0.7f, 0.12f}, false},
        {0.35f, 0.05f, {0.6f, 0.8f, 1.0f, 0.18f}, false},
        {0.6f, 0.09f, {0.7f, 1.0f, 0.7f, 0.12f}, true},
        {0.9f, 0.03f, {1.0f, 0.8f, 0.6f, 0.2f}, false},
        {1.3f, 0.07f, {0.8f, 0.7f, 1.0f, 0.14f}, false},
        {1.7f, 0.14f, {0.6f, 0.9f, 1.0f, 0.10f}, true},
        {2.0f, 0.04f, {1.0f, 0.9f, 0.8f, 0.16f}, false},
    };
    flareRingStream.clear();
    for (LensFlare* f : lists().flares.items) {
        if (!(f->intensity > 0.0f) || !std::isfinite(f->intensity))
            continue;
        const Vec4 clip = viewProj * Vec4(f->game_object().position(), 1.0f);
        if (!(clip.w > 0.0f))
            continue;  // behind the camera
        const Vec2 source(clip.x / clip.w, clip.y / clip.w);
        if (!is_finite(Vec3(source, 0.0f)))
            continue;
        // Fade out as the source leaves the screen.
        const float off = std::max(std::abs(source.x), std::abs(source.y));
        const float edge = std::clamp((1.4f - off) / 0.4f, 0.0f, 1.0f);
        if (edge <= 0.0f)
            continue;
        const float strength = std::min(f->intensity, 4.0f);
        const float grow = f->size * (0.5f + 0.5f * strength);
        for (const Element& e : kElements) {
            const Vec2 p = source * (1.0f - e.t);
            const float h = e.size * grow;
            Vec4 c = e.tint * f->color;
            c.w = std::min(1.0f, e.tint.w * f->color.w * strength * edge);
            (e.ring ? flareRingStream : flareStream)
                .quad(Vec3(p, 0.0f), Vec3(h * aspect, 0.0f, 0.0f), Vec3(0.0f, h, 0.0f), c);
        }
    }
    if (flareStream.indices.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw_stream(flareStream, discTexture, Mat4(1.0f));
    draw_stream(flareRingStream, ringTexture, Mat4(1.0f));
}

}  // namespace eng
