/*
 * Applies a planet's pull to bodies within its reach at each physics step. The start and the
 * slider set reach and strength, fixed_update hands centre and reach to the physics, and
 * acceleration_at turns each offset from the centre into an acceleration. Get_Gravity uses the
 * same formula.
 */
#include "Scripts/Planet_Gravity_CS.h"

#include <algorithm>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Layer_Settings_CS.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

void Planet_Gravity_CS::Initialize_Gravity(float multiplier) {
    // Scales from the base values, so repeated slider changes do not compound; 2 doubles both
    // reach and strength.
    currentGravityRadius = gravityRadius * multiplier;
    sqrRadius = currentGravityRadius * currentGravityRadius;
    currentGravityAcceleration = gravityAcceleration * multiplier;
}

void Planet_Gravity_CS::Gravity_Multiplier(eng::Slider* slider) {
    if (slider)
        Initialize_Gravity(slider->value);
}

void Planet_Gravity_CS::start() {
    Initialize_Gravity(1.0f);
    physics = world().service<eng::PhysicsWorld>();
}

eng::GameObject& Planet_Gravity_CS::centre_object() const {
    eng::GameObject* centre = Planet_Transform.get();
    return centre ? *centre : game_object();
}

eng::Vec3 Planet_Gravity_CS::acceleration_at(const eng::Vec3& d) const {
    const float sqrDistance = glm::dot(d, d);
    // A field of reach 0 (multiplier 0) leaves every body at the curve's far end.
    const float s = sqrRadius > 0.0f ? std::clamp(sqrDistance / sqrRadius, 0.0f, 1.0f) : 1.0f;
    // The curve is read by squared distance: at half the reach s is 0.25, not 0.5.
    const float k = forceCurve.evaluate(s);
    const float distance = std::sqrt(sqrDistance);
    // At the centre there is no direction, so a zero vector avoids dividing by zero.
    const eng::Vec3 u = distance > 0.00001f ? d / distance : eng::Vec3(0.0f);
    return u * (k * -currentGravityAcceleration);
}

float Planet_Gravity_CS::Get_Gravity(const eng::Vec3& targetPos) const {
    const eng::Vec3 a = acceleration_at(targetPos - centre_object().position());
    // This is the squared length: an acceleration of 3 returns 9.
    return glm::dot(a, a);
}

void Planet_Gravity_CS::fixed_update() {
    if (Game_Controller_CS::Is_Paused || Is_Midpoint || !physics)
        return;
    const eng::Vec3 centre = centre_object().position();
    // One pull per collider, not per body: a body with two colliders inside is pulled twice.
    physics->pull_bodies(
        centre, currentGravityRadius, static_cast<uint32_t>(Layer_Settings_CS::Gravity_Layer_Mask),
        [](const void* self, const eng::Vec3& d) {
            return static_cast<const Planet_Gravity_CS*>(self)->acceleration_at(d);
        },
        this);
}
