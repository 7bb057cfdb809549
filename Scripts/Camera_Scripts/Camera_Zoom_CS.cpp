#include "Scripts/Camera_Scripts/Camera_Zoom_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Camera_Scripts/Camera_Zoom_Input_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/core/world.h"
#include "engine/render/components.h"

void Camera_Zoom_CS::start() {
    Initialize();
}

void Camera_Zoom_CS::Initialize() {
    eng::Camera* camera = game_object().get_component<eng::Camera>();
    thisCamera = camera;
    thisTransform = &game_object();
    if (camera) {
        targetFOV = camera->fieldOfView;
        currentFOV = camera->fieldOfView;
    }
    currentDist = thisTransform->local_position().x;
    if (Camera_Zoom_Input_CS* input = game_object().get_component<Camera_Zoom_Input_CS>()) {
        inputScript = input;
        input->Prepare(this);
    }
}

void Camera_Zoom_CS::Switch_Type(int newType) {
    type = newType;
    if (type == 1) {
        // Without a selected planet the camera keeps the distance it has.
        if (const Planet_Gravity_CS* planet = Planet_Manager_CS::Selected_Planet_Script.get())
            targetDist = 2.0f * planet->Radius + 30.0f;
        else
            targetDist = game_object().local_position().x;
        targetFOV = maxFOV;
    } else if (type == 0) {
        targetFOV = maxFOV;  // the distance is left to the height above the planet
    }
}

void Camera_Zoom_CS::late_update() {
    if (Game_Controller_CS::Is_Paused)
        return;  // nor does the pinch state change
    if (Camera_Zoom_Input_CS* input = inputScript.get())
        input->Get_Input();
    if (type == 1) {
        Manual_Distance_Planet();
    } else if (type == 0) {
        Auto_Distance_Debris();
        Manual_Zoom_Debris();
    }
    Set_Distance();
    Set_FOV();
}

void Camera_Zoom_CS::Auto_Distance_Debris() {
    const float height = Planet_Manager_CS::Closest_Planet_Surface_Dist / 100.0f;
    const float t = height > 0.0f ? std::min(height, 1.0f) : 0.0f;  // NaN counts as the surface
    const float rest = 1.0f - t;
    targetDist = minDist + (maxDist - minDist) * (1.0f - rest * rest);
}

void Camera_Zoom_CS::Manual_Zoom_Debris() {
    // The narrowest view shows, at the present distance, the height the widest view shows at
    // distance 5.
    // A camera on (or behind) the pivot has no such angle: it keeps the widest view.
    const float narrowest =
        currentDist > 0.0f
            ? 2.0f *
                  std::atan(std::tan(maxFOV * 0.5f * 0.017453292f) * 10.0f * 0.5f / currentDist) *
                  57.29578f
            : maxFOV;
    const float v = targetFOV * (1.0f + 2.0f * Zoom_Input);
    if (v < narrowest)
        targetFOV = narrowest;
    else if (v > maxFOV)
        targetFOV = maxFOV;
    else if (std::isfinite(v))
        targetFOV = v;
}

void Camera_Zoom_CS::Manual_Distance_Planet() {
    const Planet_Gravity_CS* planet = Planet_Manager_CS::Selected_Planet_Script.get();
    if (!planet)
        return;
    const float nearest = planet->Is_Midpoint ? kMidpointNearest : 2.0f * planet->Radius + 5.0f;
    const float far = currentDist / kFarthest;
    const float gain = 1.0f + 19.0f * (far > 0.0f ? std::min(far, 1.0f) : 0.0f);
    const float v = targetDist + Zoom_Input * 8.0f * gain;
    // Also without a pinch: a newly selected planet pushes a nearer camera out at once.
    if (v < nearest)
        targetDist = nearest;
    else if (v > kFarthest)
        targetDist = kFarthest;
    else if (std::isfinite(v))
        targetDist = v;
}

void Camera_Zoom_CS::Set_Distance() {
    if (targetDist == currentDist)
        return;
    currentDist = eng::smooth_damp(currentDist, targetDist, currentDistVelocity, distDamp,
                                   world().time().delta());
    thisTransform->set_local_position({currentDist, 0.0f, 0.0f});
}

void Camera_Zoom_CS::Set_FOV() {
    if (targetFOV == currentFOV)
        return;
    const float dt = world().time().delta();
    currentFOV = eng::smooth_damp(currentFOV, targetFOV, currentFOVVelocity, fovDamp * dt, dt);
    if (eng::Camera* camera = thisCamera.get())
        camera->fieldOfView = currentFOV;
}
