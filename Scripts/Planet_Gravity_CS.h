#pragma once
// A planet's spherical gravity field. Each physics step it pulls every rigid body with a
// collider inside the field toward the planet's centre, with a strength drawn as a curve of
// the relative squared distance times the planet's acceleration. It also carries the
// planet's display name and surface radius. A midpoint entry of the planet list pulls
// nothing.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"

class Planet_Gravity_CS : public eng::Component {
public:
    eng::Ref<eng::GameObject> Planet_Transform;  // centre of the field
    bool Is_Midpoint = false;
    std::string Name;
    float Radius = 20.0f;  // surface radius, for surface distances only

    // Field reach and strength scaled by `multiplier` (2 doubles both).
    void Initialize_Gravity(float multiplier);
    // The same, with a slider's value as the multiplier (bound to its value changes).
    void Gravity_Multiplier(eng::Slider* slider);
    // Squared magnitude of the acceleration the field would give a body at targetPos.
    float Get_Gravity(const eng::Vec3& targetPos) const;

    void start() override;
    void fixed_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("Planet_Transform", &Planet_Gravity_CS::Planet_Transform);
        d.field("Is_Midpoint", &Planet_Gravity_CS::Is_Midpoint);
        d.field("Name", &Planet_Gravity_CS::Name);
        d.field("Radius", &Planet_Gravity_CS::Radius);
        d.field("gravityAcceleration", &Planet_Gravity_CS::gravityAcceleration);
        d.field("gravityRadius", &Planet_Gravity_CS::gravityRadius);
        d.field("forceCurve", &Planet_Gravity_CS::forceCurve);
        d.op("Initialize_Gravity", &Planet_Gravity_CS::Initialize_Gravity);
        d.op("Gravity_Multiplier", &Planet_Gravity_CS::Gravity_Multiplier);
    }

    float current_gravity_radius() const { return currentGravityRadius; }
    float current_gravity_acceleration() const { return currentGravityAcceleration; }

    // The pull of one collider at offset d from the centre: the physics step and the path
    // prediction both use it.
    eng::Vec3 acceleration_at(const eng::Vec3& d) const;
    // The object whose position is the centre of the field.
    eng::GameObject& centre_object() const;

private:
    float gravityAcceleration = 7.0f;
    float gravityRadius = 300.0f;
    eng::Curve forceCurve;

    float currentGravityRadius = 300.0f;
    float sqrRadius = 90000.0f;
    float currentGravityAcceleration = 7.0f;

    eng::PhysicsWorld* physics = nullptr;
};
