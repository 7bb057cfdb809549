#pragma once
// A line through points given in world space: a thin camera-facing ribbon, solid or dashed,
// with an optional round mark at a point of its own (where a predicted path meets a surface,
// say). The points are whatever the owner last set; the line keeps no history. Nothing here
// needs GL: headless runs keep the points and draw nothing.
//
// Width and mark size are in screen pixels, so the line stays thin at every zoom; dash and
// gap lengths are in scene units along the line, counted from its first point, so the dashes
// stay put on the path while the camera moves. Depth tested against the scene, not written.

#include <span>
#include <vector>

#include "engine/render/components.h"

namespace eng {

class LineRenderer : public Drawable<LineRenderer> {
public:
    float width = 2.0f;       // pixels
    Vec4 color{1.0f};         // the line's colour (alpha blends)
    float dashLength = 0.0f;  // scene units of each dash; 0 or less draws a solid line
    float gapLength = -1.0f;  // scene units between dashes; negative: as long as a dash
    float markSize = 12.0f;   // pixels across the mark
    Vec4 markColor{1.0f};

    // Replaces the points (non-finite ones are left out); an empty span hides the line.
    void set_points(std::span<const Vec3> points);
    void clear_points() { points_.clear(); }
    std::span<const Vec3> points() const { return points_; }

    // Shows the mark at a world point (refused when non-finite), or hides it.
    void set_mark(const Vec3& at);
    void clear_mark() { hasMark_ = false; }
    bool has_mark() const { return hasMark_; }
    const Vec3& mark() const { return mark_; }

    // The stretches of the line drawn as dashes, as distances along it from the first point:
    // [start, end) pairs, in order. Solid lines give one stretch over the whole length.
    void dashes(std::vector<Vec2>& out) const;
    float length() const;

    template <class D>
    static void describe(D& d) {
        d.field("width", &LineRenderer::width);
        d.field("color", &LineRenderer::color);
        d.field("dashLength", &LineRenderer::dashLength);
        d.field("gapLength", &LineRenderer::gapLength);
        d.field("markSize", &LineRenderer::markSize);
        d.field("markColor", &LineRenderer::markColor);
    }

private:
    std::vector<Vec3> points_;
    Vec3 mark_{0.0f};
    bool hasMark_ = false;
};

}  // namespace eng
