#pragma once
// Flies an object along a figure-eight in its parent's x-y plane, facing along its path.

#include "engine/core/component.h"
#include "engine/core/math.h"

class Eight_Motion_CS : public eng::Component {
public:
    void start() override;
    void update() override;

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
