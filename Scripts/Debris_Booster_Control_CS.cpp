/*
 * Adds a steady force in each physics step while a timer runs, then passes the body's velocity and
 * position at that moment to the rocket stage and removes itself.
 */
#include "Scripts/Debris_Booster_Control_CS.h"

#include "Scripts/Debris_Rocket_Control_CS.h"
#include "Scripts/Debris_Rotation_Control_CS.h"
#include "engine/core/world.h"

void Debris_Booster_Control_CS::fixed_update() {
    // The push lasts until count is strictly above the period: with a 0.5 s step and a period of
    // 2, five steps push and the sixth ends it.
    if (count > Boost_Period) {
        Boost_Finished();
        return;
    }
    eng::GameObject* self = thisTransform.get();
    eng::RigidBody* body = thisRigidbody.get();
    if (self && body)
        body->add_force(self->up() * Boost_Force, eng::ForceMode::Force);
    // Time runs on even without a body, so the ascent still ends.
    count += world().time().fixed_step();
}

Debris_Rotation_Control_CS* Debris_Booster_Control_CS::spin() const {
    return rotationScript.get();
}

Debris_Rocket_Control_CS* Debris_Booster_Control_CS::rocket() const {
    return rocketScript.get();
}

void Debris_Booster_Control_CS::Boost_Finished() {
    if (Debris_Rotation_Control_CS* spin = rotationScript.get())
        spin->Boost_Finished();
    eng::RigidBody* body = thisRigidbody.get();
    if (Debris_Rocket_Control_CS* rocket = rocketScript.get(); rocket && body)
        rocket->Boost_Finished(body->velocity(), body->position());
    if (eng::GameObject* exhaust = particleObject.get())
        world().destroy(exhaust);
    world().destroy(this);
}
