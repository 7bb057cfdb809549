/*
 * Sets the rigid body's start velocity once, then widens a running minimum and maximum with each
 * frame's speed and logs them; without a rigid body it does nothing.
 */
#include "Scripts/Planet_Velocity_Exam_CS.h"

#include "engine/core/log.h"

void Planet_Velocity_Exam_CS::start() {
    thisRigidbody = game_object().get_component<eng::RigidBody>();
    if (thisRigidbody)
        thisRigidbody->set_velocity(initialVelocity);
}

void Planet_Velocity_Exam_CS::update() {
    if (!thisRigidbody)
        return;
    const float speed = glm::length(thisRigidbody->velocity());
    maxValue = std::max(maxValue, speed);
    minValue = std::min(minValue, speed);
    eng::log("Max = {} / Min = {} / Current = {}", maxValue, minValue, speed);
}
