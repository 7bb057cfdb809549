/*
 * Keeps the finite points and the optional mark a line is drawn from, and measures distances along
 * its path. dashes() calls length() afresh, so the stretches it hands out fit the points as they
 * stand at that call.
 */
#include "engine/render/line.h"

#include <cmath>

namespace eng {

void LineRenderer::set_points(std::span<const Vec3> points) {
    points_.clear();
    for (const Vec3& p : points)
        if (is_finite(p))
            points_.push_back(p);
}

void LineRenderer::set_mark(const Vec3& at) {
    if (!is_finite(at))
        return;
    mark_ = at;
    hasMark_ = true;
}

float LineRenderer::length() const {
    float total = 0.0f;
    for (size_t i = 1; i < points_.size(); ++i)
        total += glm::length(points_[i] - points_[i - 1]);
    return total;
}

void LineRenderer::dashes(std::vector<Vec2>& out) const {
    out.clear();
    const float total = length();
    if (!(total > 0.0f))
        return;
    const float dash = std::isfinite(dashLength) ? dashLength : 0.0f;
    if (dash <= 0.0f) {
        out.push_back({0.0f, total});
        return;
    }
    const float gap = std::isfinite(gapLength) && gapLength >= 0.0f ? gapLength : dash;
    // Dashes too short to see would only cost triangles: a line of more than 4,096 of them
    // is drawn solid.
    if (total / (dash + gap) > 4096.0f) {
        out.push_back({0.0f, total});
        return;
    }
    // The last dash is cut at the line's end: total 10, dash 3 and gap 1 give [0, 3], [4, 7] and
    // [8, 10].
    for (float start = 0.0f; start < total; start += dash + gap)
        out.push_back({start, std::min(start + dash, total)});
}

}  // namespace eng
