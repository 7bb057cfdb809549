#pragma once
// Flies an object along a figure-eight in its parent's x-y plane, facing along its path.

#include <cmath>

#include "engine/core/component.h"
#include "engine/core/math.h"

class Eight_Motion_CS : public eng::Component {
public:
    // Where the path puts the object (in its parent's frame) at path parameter `count`,
    // keeping its local z; and the parameter one frame of `delta` scaled seconds later. The
    // motion and the path prediction both use these, so a predicted moon flies the same path.
    static eng::Vec3 Path_Position(float radius, float count, float z) {
        return {radius * std::cos(count), radius * std::sin(2.0f * count) * 0.5f, z};
    }
    static float Advanced_Count(float count, float countSpeed, float delta) {
        return count + countSpeed * delta;
    }

    void start() override;
    void update() override;

    float path_radius() const { return radius; }
    float count_speed() const { return countSpeed; }
    float path_count() const { return count; }

    template <class D>
    static void describe(D& d) {
        d.field("radius", &Eight_Motion_CS::radius);
        d.field("countSpeed", &Eight_Motion_CS::countSpeed);
    }

private:
    float radius = 50.0f;
    float countSpeed = 1.0f;  // radians of path parameter per second
    float count = 0.0f;
    eng::Vec3 previousPos{0.0f};
    eng::GameObject* thisTransform = nullptr;
};
