#pragma once
// Turns a planet (and the launch sites it carries) about its z axis every physics step.

#include "engine/core/component.h"

class Planet_Rotation_CS : public eng::Component {
public:
    float Rotation_Speed = -19.0f;  // degrees per second; negative turns z upward

    void start() override;
    void fixed_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("Rotation_Speed", &Planet_Rotation_CS::Rotation_Speed);
    }

private:
    eng::GameObject* thisTransform = nullptr;
};
