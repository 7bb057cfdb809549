#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Camera_Scripts/Camera_Zoom_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/core/world.h"

void Camera_Pivot_CS::awake() {
    Instance = this;
}

void Camera_Pivot_CS::on_destroy() {
    if (Instance.get() == this)
        Instance = nullptr;
}

void Camera_Pivot_CS::start() {
    thisTransform = &game_object();
    // 0 becomes 1: every stage starts in planet view on the planet selected at its creation.
    Current_Type = 0;
    Switch_Type();
}

Debris_ID_CS* Camera_Pivot_CS::selected_satellite() {
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    Debris_ID_CS* selected = registry ? registry->Selected_Debris_ID_Script.get() : nullptr;
    if (!selected || !selected->is_satellite() || !selected->Body_Transform.get())
        return nullptr;
    return selected;
}

void Camera_Pivot_CS::Switch_Type() {
    // Floor-modulo step over the two views: 0 becomes 1, 1 becomes 0.
    const float x = static_cast<float>(Current_Type + 1);
    Current_Type = static_cast<int>(std::clamp(x - std::floor(x / 2.0f) * 2.0f, 0.0f, 2.0f));
    if (Current_Type == 0 && !selected_satellite()) {
        if (Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get())
            registry->Switch_Debris(0);
        if (!selected_satellite()) {
            // Nothing to follow: stay in planet view; the zoom is still in it.
            Current_Type = 1;
            return;
        }
    }
    if (Camera_Zoom_CS* zoom = zoomScript.get())
        zoom->Switch_Type(Current_Type);
}

void Camera_Pivot_CS::late_update() {
    if (Game_Controller_CS::Is_Paused)
        return;  // a raised flag stays raised until the pause ends
    if (General_Settings_CS::IsCameraButtonPressing) {
        General_Settings_CS::IsCameraButtonPressing = false;
        Switch_Type();
    }
    // After the physics steps and every frame update, so the camera never lags the craft.
    if (Current_Type == 0)
        if (const Debris_ID_CS* selected = selected_satellite())
            thisTransform->set_position(selected->Body_Transform->position());
}

void Camera_Pivot_CS::fixed_update() {
    if (Game_Controller_CS::Is_Paused)
        return;
    // Real seconds, so the camera moves alike at every simulation speed.
    const float step = world().time().fixed_unscaled_step();
    if (Current_Type == 1) {
        Planet_View_Step(step);
    } else if (Current_Type == 0) {
        if (const Debris_ID_CS* selected = selected_satellite())
            Body_View_Step(*selected, step);
    }
}

void Camera_Pivot_CS::Planet_View_Step(float step) {
    const Planet_Gravity_CS* planet = Planet_Manager_CS::Selected_Planet_Script.get();
    const eng::GameObject* centre = planet ? planet->Planet_Transform.get() : nullptr;
    if (!centre)
        return;
    const eng::Vec3 target = centre->position();
    const eng::Vec3 position = thisTransform->position();
    const eng::Vec3 gap = position - target;
    // 0.01 s on the planet, 0.15 s from about 31.6 units away.
    const float smoothTime = 0.01f + 0.14f * std::min(1.0f, glm::dot(gap, gap) / 1000.0f);
    thisTransform->set_position(eng::smooth_damp(position, target, posVelocity, smoothTime, step));
    const eng::Quat down = eng::look_rotation({0.0f, -1.0f, 0.0f}, thisTransform->up());
    thisTransform->set_rotation(eng::lerp_rotation(thisTransform->rotation(), down, 4.0f * step));
}

void Camera_Pivot_CS::Body_View_Step(const Debris_ID_CS& selected, float step) {
    eng::Vec3 toPlanet =
        Planet_Manager_CS::Closest_Planet_Position - selected.Body_Transform->position();
    const float length = glm::length(toPlanet);
    // Right on the centre (or with no finite direction) there is no way to face: keep turned
    // as it is.
    if (!(length > 1e-5f) || !eng::is_finite(toPlanet))
        return;
    const eng::Quat target = eng::look_rotation(toPlanet / length, thisTransform->up());
    // Up to ten times faster near the surface than 50 units or more above it; a negative (or
    // unknown) height counts as the surface.
    const float height = Planet_Manager_CS::Closest_Planet_Surface_Dist;
    const float surface = height > 0.0f ? height : 0.0f;
    const float rate = 10.0f - 9.0f * std::min(1.0f, surface / 50.0f);
    thisTransform->set_rotation(eng::lerp_rotation(thisTransform->rotation(), target, rate * step));
}
