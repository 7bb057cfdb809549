#pragma once
// A tuning aid for orbits: gives its body a start velocity and writes the speed range it sees
// to the engine log every frame.

#include "engine/core/component.h"
#include "engine/physics/physics.h"

class Planet_Velocity_Exam_CS : public eng::Component {
public:
    void start() override;
    void update() override;

    template <class D>
    static void describe(D& d) {
        d.field("initialVelocity", &Planet_Velocity_Exam_CS::initialVelocity);
    }

private:
    eng::Vec3 initialVelocity{0.0f};
    eng::RigidBody* thisRigidbody = nullptr;
    float minValue = eng::kInfinity;
    float maxValue = 0.0f;
};
