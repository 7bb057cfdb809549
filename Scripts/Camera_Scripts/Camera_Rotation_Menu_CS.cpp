/*
 * Replaces the base class's turning step with one that eases pitch alone.
 */
#include "Scripts/Camera_Scripts/Camera_Rotation_Menu_CS.h"

#include "engine/core/world.h"

void Camera_Rotation_Menu_CS::Rotate() {
    Ease_Pitch(world().time().fixed_step());
    thisTransform->set_local_euler_angles(currentAngles);
}
