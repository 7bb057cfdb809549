/*
 * Switches the light between a fixed world pose and the camera's child.
 */
#include "Scripts/Light_Control_CS.h"

void Light_Control_CS::awake() {
    Instance = this;
    thisTransform = &game_object();
    initialAngles = thisTransform->euler_angles();
}

void Light_Control_CS::Switch_Light(bool shade) {
    if (shade) {
        // Detached first, so the pose below no longer follows the camera.
        thisTransform->set_parent(nullptr);
        thisTransform->set_position(eng::Vec3(0.0f));
        thisTransform->set_euler_angles(initialAngles);
        return;
    }
    eng::GameObject* camera = cameraTransform.get();
    if (!camera)
        return;
    thisTransform->set_parent(camera);
    // Local angles keep the 30 degree tilt relative to the camera.
    thisTransform->set_local_euler_angles({30.0f, 0.0f, 0.0f});
}
