/*
 * Turns the camera each frame so that the craft and the closest planet share the picture.
 * late_update() asks framing() for a target rotation, falls back to the one saved by start(), and
 * eases toward it. framing() measures both directions from the camera, lets Aim_Turn() decide how
 * far to swing the aim, and builds a rotation with the planet below.
 */
#include "Scripts/Camera_Scripts/Camera_Follow_Framing_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/core/world.h"

namespace {
constexpr float kDegrees = 57.29578f;
}

// With limb 25.5 and craft 16.5, an edge at 40 degrees gives a turn of 14.5, while an edge at 60
// would need 34.5 and is held to 16.5.
float Camera_Follow_Framing_CS::Aim_Turn(float planetAngle, float planetRadius, float limb,
                                         float craft) {
    const float edge = planetAngle - planetRadius;  // the near edge's angle from the craft
    if (!std::isfinite(edge) || edge <= limb)
        return 0.0f;
    return std::clamp(edge - limb, 0.0f, std::max(craft, 0.0f));
}

void Camera_Follow_Framing_CS::start() {
    thisCamera = game_object().get_component<eng::Camera>();
    for (Planet_Gravity_CS* planet : world().find_components<Planet_Gravity_CS>())
        planets.push_back(planet);
    sceneRotation = game_object().local_rotation();
}

bool Camera_Follow_Framing_CS::framing(eng::Quat& local) const {
    const Camera_Pivot_CS* pivot = Camera_Pivot_CS::Instance.get();
    if (!pivot || pivot->Current_Type != 0)
        return false;
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    const Debris_ID_CS* selected = registry ? registry->Selected_Debris_ID_Script.get() : nullptr;
    const eng::GameObject* body = selected ? selected->Body_Transform.get() : nullptr;
    const eng::Camera* camera = thisCamera.get();
    const eng::GameObject* parent = game_object().parent();
    if (!body || !camera || !parent)
        return false;
    const eng::Vec3 c = game_object().position();
    const eng::Vec3 toCraft = body->position() - c;
    const eng::Vec3 toPlanet = Planet_Manager_CS::Closest_Planet_Position - c;
    const float craftDistance = glm::length(toCraft);
    const float planetDistance = glm::length(toPlanet);
    // Written as negated comparisons so that NaN distances are rejected too, before the divisions
    // below.
    if (!(craftDistance > 1e-4f) || !(planetDistance > 1e-4f))
        return false;
    const eng::Vec3 a = toCraft / craftDistance;
    const eng::Vec3 p = toPlanet / planetDistance;
    // The closest planet's own radius (the manager gives its centre and the craft's height).
    float radius = 0.0f;
    float nearestSqr = INFINITY;
    // Finds the planet by position: the one whose centre lies nearest the manager's point supplies
    // the radius. A midpoint counts as radius 0, as does having no live planet.
    for (const eng::Ref<Planet_Gravity_CS>& ref : planets)
        if (const Planet_Gravity_CS* planet = ref.get()) {
            const eng::Vec3 d =
                planet->game_object().position() - Planet_Manager_CS::Closest_Planet_Position;
            if (glm::dot(d, d) < nearestSqr) {
                nearestSqr = glm::dot(d, d);
                radius = planet->Is_Midpoint ? 0.0f : std::max(0.0f, planet->Radius);
            }
        }
    if (radius >= planetDistance)
        return false;  // the camera is inside the planet: nothing to frame
    const eng::Vec3 axis = glm::cross(a, p);
    const float axisLength = glm::length(axis);
    if (!(axisLength > 1e-4f))
        return false;  // the planet straight ahead or straight behind the craft
    const float planetAngle = std::atan2(axisLength, glm::dot(a, p)) * kDegrees;
    // Half the angle the planet spans: radius 50 at distance 100 gives 30 degrees.
    const float planetRadius = std::asin(std::min(1.0f, radius / planetDistance)) * kDegrees;
    // The planet goes below the craft, so the picture's height is the room there is.
    const float half = std::clamp(camera->fieldOfView, 1.0f, 179.0f) * 0.5f;
    const float turn =
        Aim_Turn(planetAngle, planetRadius, half * Limb_Fraction, half * Craft_Fraction);
    // The axis is a cross p, so a positive turn swings the aim from the craft toward the planet.
    const eng::Vec3 aim = eng::angle_axis(turn, axis / axisLength) * a;
    // Up: away from the planet, as seen across the aim (so the planet lies below the craft).
    eng::Vec3 up = -p - aim * glm::dot(-p, aim);
    if (!(glm::length(up) > 1e-4f))
        return false;
    // Aim and up are in world space; the parent's inverse makes the result a local rotation.
    local = glm::inverse(parent->rotation()) * eng::look_rotation(aim, up);
    return eng::is_finite(local);
}

void Camera_Follow_Framing_CS::late_update() {
    if (Game_Controller_CS::Is_Paused)
        return;
    // When framing() returns early it leaves target alone, so the camera eases back to the scene's
    // rotation.
    eng::Quat target = sceneRotation;
    framing(target);
    const eng::Quat current = game_object().local_rotation();
    const float dt = world().time().unscaled_delta();
    // Exponential easing covers the same share per second at any frame rate: rate 4 over 0.1 s
    // closes about 33% of the gap. A non-finite share becomes 1, which jumps straight to the
    // target.
    const float k = 1.0f - std::exp(-std::max(0.0f, Turn_Rate) * dt);
    const eng::Quat next = eng::lerp_rotation(current, target, std::isfinite(k) ? k : 1.0f);
    if (next != current)
        game_object().set_local_rotation(next);
}
