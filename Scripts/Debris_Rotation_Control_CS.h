#pragma once
// Spins a climbing spacecraft about its own right axis for the spin period, so the thrust
// tips over while it climbs; then removes itself.

#include "engine/core/component.h"
#include "engine/physics/physics.h"

class Debris_Rotation_Control_CS : public eng::Component {
public:
    float Rotation_Speed = 60.0f;  // degrees per second
    float Rotation_Period = 2.0f;  // seconds

    // The boost has ended: the spin stops now.
    void Boost_Finished();
    void fixed_update() override;

    // For the path prediction, which turns the craft on as this component will.
    float elapsed() const { return count; }
    eng::RigidBody* body() const { return thisRigidbody.get(); }

    template <class D>
    static void describe(D& d) {
        d.field("thisRigidbody", &Debris_Rotation_Control_CS::thisRigidbody);
        d.field("Rotation_Speed", &Debris_Rotation_Control_CS::Rotation_Speed);
        d.field("Rotation_Period", &Debris_Rotation_Control_CS::Rotation_Period);
    }

private:
    eng::Ref<eng::RigidBody> thisRigidbody;
    float count = 0.0f;
};
