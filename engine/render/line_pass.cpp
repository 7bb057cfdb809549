// The line pass, drawn after the trails with depth test on and depth writes off: each line's
// dashes as camera-facing ribbons a fixed number of pixels wide, and its mark as a ring
// sprite lifted toward the camera by its own radius, so that it shows on the surface it sits
// on rather than inside it.

#include <algorithm>
#include <cmath>

#include "engine/render/line.h"
#include "engine/render/private/renderer_impl.h"

namespace eng {

void Renderer::Impl::draw_lines(float renderScale) {
    detail::SpriteStream& s = lineStream;
    s.clear();
    std::vector<Vec2>& stretches = lineDashes;
    // World units one window pixel covers at depth 1.
    const float unitsPerPixel = renderScale / std::max(pixelsPerUnitAtOne, 1e-6f);
    auto halfWidthAt = [&](const Vec3& p, float pixels) {
        const float depth = std::max(glm::dot(p - cameraPosition, cameraForward), 1e-3f);
        return 0.5f * pixels * unitsPerPixel * depth;
    };
    // One ribbon quad from a to b.
    auto segment = [&](const Vec3& a, const Vec3& b, float pixels, const Vec4& color) {
        Vec3 side = glm::cross(b - a, 0.5f * (a + b) - cameraPosition);
        const float len = glm::length(side);
        if (!(len > 1e-12f))
            return;
        side /= len;
        const auto base = static_cast<uint32_t>(s.vertices.size());
        const float ha = halfWidthAt(a, pixels);
        const float hb = halfWidthAt(b, pixels);
        s.vertices.push_back({a - side * ha, {0.5f, 0.5f}, color});
        s.vertices.push_back({a + side * ha, {0.5f, 0.5f}, color});
        s.vertices.push_back({b - side * hb, {0.5f, 0.5f}, color});
        s.vertices.push_back({b + side * hb, {0.5f, 0.5f}, color});
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    };
    for (LineRenderer* line : lists().lines.items) {
        const auto points = line->points();
        const float pixels = std::isfinite(line->width) ? line->width : 0.0f;
        if (points.size() >= 2 && pixels > 0.0f) {
            line->dashes(stretches);
            // Walk the points once, cutting each segment by the stretches it overlaps.
            size_t next = 0;
            float along = 0.0f;
            for (size_t i = 1; i < points.size() && next < stretches.size(); ++i) {
                const Vec3 a = points[i - 1];
                const Vec3 b = points[i];
                const float l = glm::length(b - a);
                if (!(l > 0.0f))
                    continue;
                const float end = along + l;
                for (size_t k = next; k < stretches.size() && stretches[k].x < end; ++k) {
                    const float from = std::max(stretches[k].x, along);
                    const float to = std::min(stretches[k].y, end);
                    if (to > from)
                        segment(a + (b - a) * ((from - along) / l),
                                a + (b - a) * ((to - along) / l), pixels, line->color);
                    if (stretches[k].y <= end)
                        next = k + 1;
                }
                along = end;
            }
        }
    }
    // Marks go in a stream of their own: they use the ring picture, the ribbons plain white.
    lineMarks.clear();
    for (LineRenderer* line : lists().lines.items) {
        if (!line->has_mark() || !(line->markSize > 0.0f) || !std::isfinite(line->markSize))
            continue;
        const Vec3 at = line->mark();
        const float half = halfWidthAt(at, line->markSize);
        const Vec3 toCamera = cameraPosition - at;
        const float distance = glm::length(toCamera);
        const Vec3 lifted = distance > 2.0f * half ? at + toCamera * (half / distance) : at;
        lineMarks.quad(lifted, cameraRight * half, cameraUp * half, line->markColor);
    }
    if (s.indices.empty() && lineMarks.indices.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_stream(s, whiteTexture, viewProj);
    draw_stream(lineMarks, ringTexture, viewProj);
}

}  // namespace eng
