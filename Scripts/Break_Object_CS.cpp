/*
 * Swaps an object for its broken version once, after a delay set off by the first solid collider
 * to enter.
 */
#include "Scripts/Break_Object_CS.h"

#include "engine/core/world.h"
#include "engine/physics/physics.h"

void Break_Object_CS::start() {
    thisTransform = &game_object();
}

void Break_Object_CS::on_trigger_enter(eng::Collider& other) {
    if (!isLiving || other.is_trigger())
        return;
    // Cleared before the routine starts, so another collider entering during the delay cannot
    // begin a second break.
    isLiving = false;
    start_routine(Broken());
}

eng::Routine Break_Object_CS::Broken() {
    co_await eng::wait_seconds(lagTime);
    if (brokenPrefab) {
        eng::GameObject* broken = eng::instantiate(
            *brokenPrefab, world(), thisTransform->position(), thisTransform->rotation());
        if (broken) {
            broken->set_local_scale(thisTransform->local_scale());
            world().destroy(broken, lifeTime);
        }
    }
    world().destroy(thisTransform);
}
