/*
 * Turns a rigid body a little on each physics step until the spin period has passed or the boost
 * ends, then destroys this component.
 */
#include "Scripts/Debris_Rotation_Control_CS.h"

#include "engine/core/world.h"

void Debris_Rotation_Control_CS::Boost_Finished() {
    world().destroy(this);
}

void Debris_Rotation_Control_CS::fixed_update() {
    if (count > Rotation_Period) {
        world().destroy(this);
        return;
    }
    const float step = world().time().fixed_step();
    // Multiplying on the right turns about the body's own axis; at 60 degrees per second a 0.02
    // second step adds 1.2 degrees.
    if (eng::RigidBody* body = thisRigidbody.get())
        body->move_rotation(body->rotation() *
                            eng::angle_axis(Rotation_Speed * step, eng::right_axis()));
    count += step;
}
