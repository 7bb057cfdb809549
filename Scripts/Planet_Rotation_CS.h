#pragma once
// Turns a planet (and the launch sites it carries) about its z axis every physics step.

#include "engine/core/component.h"
#include "engine/core/math.h"

class Planet_Rotation_CS : public eng::Component {
public:
    float Rotation_Speed = -19.0f;  // degrees per second; negative turns z upward

    // The world Euler angles one physics step of `step` seconds turns `angles` to. The spin
    // and the path prediction both step with it, so a predicted planet turns exactly as far.
    static eng::Vec3 Spun_Angles(const eng::Vec3& angles, float rotationSpeed, float step) {
        return {angles.x, angles.y, angles.z - rotationSpeed * step};
    }

    void start() override;
    void fixed_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("Rotation_Speed", &Planet_Rotation_CS::Rotation_Speed);
    }

private:
    eng::GameObject* thisTransform = nullptr;
};
