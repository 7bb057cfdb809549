#include "Scripts/Camera_Scripts/Camera_Rotation_CS.h"

#include <algorithm>

#include "Scripts/Camera_Scripts/Camera_Rotation_Input_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "engine/core/world.h"

void Camera_Rotation_CS::start() {
    thisTransform = &game_object();
    currentAngles = thisTransform->local_euler_angles();
    targetAngles = currentAngles;
    if (Camera_Rotation_Input_CS* input = game_object().get_component<Camera_Rotation_Input_CS>()) {
        inputScript = input;
        input->Prepare(this);
    }
}

void Camera_Rotation_CS::update() {
    if (Game_Controller_CS::Is_Paused)
        return;  // a drag in progress keeps its state until the pause ends
    if (Camera_Rotation_Input_CS* input = inputScript.get())
        input->Get_Input();
}

void Camera_Rotation_CS::fixed_update() {
    if (Game_Controller_CS::Is_Paused)
        return;
    Rotate();
}

void Camera_Rotation_CS::Ease_Pitch(float step) {
    targetAngles.z =
        std::clamp(targetAngles.z - Vertical_Input * kTurnPerInput, -kPitchLimit, kPitchLimit);
    currentAngles.z = eng::smooth_damp_angle(currentAngles.z, targetAngles.z, rotationVelocity.z,
                                             kSmoothTime, step);
}

void Camera_Rotation_CS::Rotate() {
    // Simulation seconds: at half speed the view settles half as fast in real time.
    const float step = world().time().fixed_step();
    // Every step of a frame adds that frame's input again.
    targetAngles.y += Horizontal_Input * kTurnPerInput;
    currentAngles.y = eng::smooth_damp_angle(currentAngles.y, targetAngles.y, rotationVelocity.y,
                                             kSmoothTime, step);
    Ease_Pitch(step);
    thisTransform->set_local_euler_angles(currentAngles);
}
