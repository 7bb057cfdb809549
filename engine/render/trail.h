#pragma once
// A trail: a camera-facing ribbon through the positions its object passed, each point living
// `time` seconds of game (scaled) time. Points are recorded after every frame's updates, with
// or without a renderer, so game code sees the same trail either way; a world that is never
// drawn (RenderSettings::drawn off, the executable's headless run) records none.

#include <span>
#include <vector>

#include "engine/core/curve.h"
#include "engine/render/components.h"

namespace eng {

class TrailRenderer : public Drawable<TrailRenderer> {
public:
    struct Point {
        Vec3 position{0.0f};
        float birth = 0.0f;  // scaled world time when it was made
    };

    float minVertexDistance = 0.1f;  // a new point once the object moved this far
    float startWidth = 1.0f;       // width at the head (the object), used when widthCurve is empty
    float endWidth = 0.0f;         // width at the tail
    Curve widthCurve;              // width over the trail, 0 at the head to 1 at the tail
    float widthMultiplier = 1.0f;  // scales widthCurve
    Vec4 startColor{1.0f};         // colour at the head
    Vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    bool emitting = true;  // false: no new points; the old ones age out

    // Seconds a point lives. Setting 0 or less removes every point at once, and none is made
    // while it stays so; restoring a length starts a fresh trail. Non-finite values count as 0.
    float time() const { return time_; }
    void set_time(float seconds);

    // Removes every point.
    void clear() {
        points_.clear();
        first_ = 0;
    }

    // Live points, oldest first (the head, at the object's current position, is not included).
    std::span<const Point> points() const {
        return {points_.data() + first_, points_.size() - first_};
    }
    // Width and colour at a position along the trail: 0 at the head, 1 at the tail.
    float width_at(float along) const;
    Vec4 color_at(float along) const;

    ~TrailRenderer() override;
    void on_enable() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("time", &TrailRenderer::time_);
        d.field("minVertexDistance", &TrailRenderer::minVertexDistance);
        d.field("startWidth", &TrailRenderer::startWidth);
        d.field("endWidth", &TrailRenderer::endWidth);
        d.field("widthCurve", &TrailRenderer::widthCurve);
        d.field("widthMultiplier", &TrailRenderer::widthMultiplier);
        d.field("startColor", &TrailRenderer::startColor);
        d.field("endColor", &TrailRenderer::endColor);
        d.field("emitting", &TrailRenderer::emitting);
        d.op("clear", &TrailRenderer::clear);
    }

private:
    void make_room();

    float time_ = 5.0f;
    std::vector<Point> points_;
    size_t first_ = 0;  // points before this one have aged out
};

}  // namespace eng
