#include "engine/core/curve.h"

#include <algorithm>
#include <cmath>

namespace eng {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    const auto earlier = [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; };
    // Keys are nearly always written in order; the stable sort would take a buffer anyway.
    if (!std::is_sorted(keys_.begin(), keys_.end(), earlier))
        std::stable_sort(keys_.begin(), keys_.end(), earlier);
}

Curve& Curve::operator=(Curve&& other) noexcept {
    // The old keys leave with `other`.
    std::swap(keys_, other.keys_);
    return *this;
}

float Curve::evaluate(float time) const {
    if (keys_.empty())
        return 0.0f;
    if (std::isnan(time))
        return keys_.front().value;
    if (time <= keys_.front().time)
        return keys_.front().value;
    if (time >= keys_.back().time)
        return keys_.back().value;
    // Few keys per curve: a linear scan beats anything cleverer.
    size_t i = 1;
    while (keys_[i].time < time)
        ++i;
    const Keyframe& a = keys_[i - 1];
    const Keyframe& b = keys_[i];
    const float span = b.time - a.time;
    if (span <= 0.0f)
        return b.value;
    const float t = (time - a.time) / span;
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent))
        return a.value;  // stepped key
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    const float slope = (t1 != t0) ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float value) {
    return Curve({{0.0f, value, 0.0f, 0.0f}});
}

}  // namespace eng
