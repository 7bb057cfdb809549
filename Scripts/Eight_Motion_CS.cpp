/*
 * Each unpaused frame places the object at the current path parameter, turns it along the step it
 * just made, then advances the parameter for the next frame.
 */
#include "Scripts/Eight_Motion_CS.h"

#include "Scripts/Game_Controller_CS.h"
#include "engine/core/world.h"

void Eight_Motion_CS::start() {
    thisTransform = &game_object();
    previousPos = thisTransform->local_position();
}

void Eight_Motion_CS::update() {
    if (Game_Controller_CS::Is_Paused)
        return;
    const float z = thisTransform->local_position().z;
    const eng::Vec3 next = Path_Position(radius, count, z);
    thisTransform->set_local_position(next);
    const eng::Vec3 step = next - previousPos;
    // A step shorter than about 0.00001 units gives no usable direction, so the object keeps its
    // facing.
    if (glm::dot(step, step) >= 9.9999994e-11f) {
        eng::GameObject* parent = thisTransform->parent();
        // The step is in the parent's frame, while look_along is given a direction turned by the
        // parent.
        const eng::Vec3 direction = parent ? parent->transform_direction(step) : step;
        thisTransform->look_along(direction, thisTransform->up());
    }
    count = Advanced_Count(count, countSpeed, world().time().delta());
    previousPos = next;
}
