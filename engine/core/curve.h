#pragma once
// Keyframed response curves, evaluated as a curve editor draws them: cubic Hermite
// segments between keys, each key with its own in and out tangent (slopes in value per
// unit of time). Outside the first and last key the curve holds the end values.

#include <vector>

#include "engine/core/kept_buffers.h"

namespace eng {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<Keyframe> keys);  // sorts the keys by time
    Curve(const Curve&) = default;
    Curve(Curve&&) noexcept = default;
    Curve& operator=(const Curve&) = default;
    Curve& operator=(Curve&& other) noexcept;
    ~Curve() = default;
    // Empties the curve and hands its keys' room to `keeper` (a freed component's curve goes
    // to its world's, for the next curve read from a file).
    void give_back_keys(KeptBuffers<std::vector<Keyframe>>& keeper) { keeper.give_back(keys_); }

    float evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    // A straight line from (t0, v0) to (t1, v1), tangents matching its slope.
    static Curve linear(float t0, float v0, float t1, float v1);
    static Curve constant(float value);

private:
    std::vector<Keyframe> keys_;
};

}  // namespace eng
