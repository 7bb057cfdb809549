#include "engine/render/trail.h"

#include <algorithm>
#include <cmath>

#include "engine/core/kept_buffers.h"
#include "engine/core/world.h"
#include "engine/render/render_settings.h"

namespace eng {

// The buffer goes back for the next trail of its length.
TrailRenderer::~TrailRenderer() {
    if (attached())
        world().kept_buffers<std::vector<Point>>().give_back(points_);
}

void TrailRenderer::set_time(float seconds) {
    time_ = std::isfinite(seconds) ? seconds : 0.0f;
    if (time_ <= 0.0f)
        clear();
}

float TrailRenderer::width_at(float along) const {
    along = std::clamp(along, 0.0f, 1.0f);
    if (!widthCurve.empty())
        return widthCurve.evaluate(along) * widthMultiplier;
    return startWidth + (endWidth - startWidth) * along;
}

Vec4 TrailRenderer::color_at(float along) const {
    return glm::mix(startColor, endColor, std::clamp(along, 0.0f, 1.0f));
}

// Room is taken in the frame that makes or shows the trail, not at its first point a frame
// later.
void TrailRenderer::on_enable() {
    Drawable<TrailRenderer>::on_enable();
    if (time_ > 0.0f && points_.capacity() == 0 && world_is_drawn(world()))
        make_room();
}

void TrailRenderer::late_update() {
    if (!(time_ > 0.0f) || !world_is_drawn(world())) {
        clear();
        return;
    }
    const float now = world().time().time();
    while (first_ < points_.size() && now - points_[first_].birth > time_)
        ++first_;
    // Drop the aged-out front now and then rather than shifting the array every frame.
    if (first_ == points_.size()) {
        clear();
    } else if (first_ > 32 && first_ * 2 > points_.size()) {
        points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
    if (!emitting)
        return;
    const Vec3 position = game_object().position();
    if (!is_finite(position))
        return;
    if (first_ < points_.size()) {
        const Vec3 last = points_.back().position;
        const float minDistance = std::max(minVertexDistance, 0.0f);
        if (glm::dot(position - last, position - last) < minDistance * minDistance)
            return;
        if (minDistance == 0.0f && position == last)
            return;
    }
    if (points_.capacity() == 0)
        make_room();
    points_.push_back({position, now});
}

// Room, from the first point, for the most points the trail can hold at this frame rate: one a
// frame for its time, plus the aged-out front that is dropped only once it is half the array.
// The trail then never grows while it runs at this pace.
void TrailRenderer::make_room() {
    const float frame = world().time().delta();
    if (!(frame > 0.0f))
        return;  // no frame has run yet: the first point makes room
    constexpr size_t kMostReserved = 4096;
    const float live = std::ceil(time_ / frame) + 1.0f;
    const size_t most = std::isfinite(live) && live < static_cast<float>(kMostReserved)
                            ? static_cast<size_t>(live)
                            : kMostReserved;
    world().kept_buffers<std::vector<Point>>().make_room(points_,
                                                         std::min(2 * most + 34, kMostReserved));
}

}  // namespace eng
