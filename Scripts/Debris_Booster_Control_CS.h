#pragma once
// Pushes a climbing spacecraft along its own up axis for the boost period, then ends the
// ascent: the spin stops, the rocket stage separates and the exhaust goes out.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

class Debris_Rotation_Control_CS;
class Debris_Rocket_Control_CS;

class Debris_Booster_Control_CS : public eng::Component {
public:
    float Boost_Force = 50000.0f;
    float Boost_Period = 2.0f;  // seconds

    void Boost_Finished();
    void fixed_update() override;

    // For the path prediction, which flies the rest of the boost as this component will.
    float elapsed() const { return count; }
    eng::GameObject* thrust_object() const { return thisTransform.get(); }
    eng::RigidBody* body() const { return thisRigidbody.get(); }
    Debris_Rotation_Control_CS* spin() const;
    Debris_Rocket_Control_CS* rocket() const;

    template <class D>
    static void describe(D& d) {
        d.field("thisTransform", &Debris_Booster_Control_CS::thisTransform);
        d.field("thisRigidbody", &Debris_Booster_Control_CS::thisRigidbody);
        d.field("rotationScript", &Debris_Booster_Control_CS::rotationScript);
        d.field("rocketScript", &Debris_Booster_Control_CS::rocketScript);
        d.field("particleObject", &Debris_Booster_Control_CS::particleObject);
        d.field("Boost_Force", &Debris_Booster_Control_CS::Boost_Force);
        d.field("Boost_Period", &Debris_Booster_Control_CS::Boost_Period);
    }

private:
    eng::Ref<eng::GameObject> thisTransform;
    eng::Ref<eng::RigidBody> thisRigidbody;
    eng::Ref<Debris_Rotation_Control_CS> rotationScript;
    eng::Ref<Debris_Rocket_Control_CS> rocketScript;
    eng::Ref<eng::GameObject> particleObject;
    float count = 0.0f;
};
