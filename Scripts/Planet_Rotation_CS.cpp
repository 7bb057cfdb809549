#include "Scripts/Planet_Rotation_CS.h"

#include "engine/core/world.h"

void Planet_Rotation_CS::start() {
    thisTransform = &game_object();
}

void Planet_Rotation_CS::fixed_update() {
    // No pause test: while paused the time scale is 0 and no step runs.
    thisTransform->set_euler_angles(
        Spun_Angles(thisTransform->euler_angles(), Rotation_Speed, world().time().fixed_step()));
}
