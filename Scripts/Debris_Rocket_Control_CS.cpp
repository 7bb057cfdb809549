/*
 * Stages a spacecraft's climb: the craft's own mesh and collider are switched off at the start,
 * and the rocket stage stands in for them. The stage's collider comes on after a short wait.
 * Boost_Finished then releases the pieces if allowed, brings the craft back and destroys the
 * stage.
 */
#include "Scripts/Debris_Rocket_Control_CS.h"

#include "Scripts/Damage_Control_Scripts/Damage_Control_Child_Debris_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/core/world.h"

void Debris_Rocket_Control_CS::start() {
    if (eng::MeshRenderer* mesh = bodyMeshRenderer.get())
        mesh->set_enabled(false);
    if (eng::Collider* body = bodyCollider.get())
        body->set_enabled(false);
    start_routine(No_Collide_Timer());
}

// The stage cannot touch the planet it starts on during its first half second.
eng::Routine Debris_Rocket_Control_CS::No_Collide_Timer() {
    if (eng::Collider* c = thisCollider.get())
        c->set_enabled(false);
    constexpr float kNoCollideSeconds = 0.5f;
    // Set before the wait, so the path prediction can read the moment from collider_on_at() while
    // the collider is still off.
    colliderOnAt = world().time().time() + kNoCollideSeconds;
    co_await eng::wait_seconds(kNoCollideSeconds);
    if (eng::Collider* c = thisCollider.get())
        c->set_enabled(true);
}

void Debris_Rocket_Control_CS::Boost_Finished(eng::Vec3 velocity, eng::Vec3 impulsPivot) {
    eng::GameObject* stage = thisTransform.get();
    if (!stage)
        stage = &game_object();
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    // Pieces need a count strictly below the limit: with a limit of 100, 99 bodies allow them and
    // 100 do not, though a launch is still accepted at 100.
    if (separatedObjectPrefab && General_Settings_CS::Current_Option_Data->Spawn_Debris &&
        registry && registry->Debris_Count() < General_Settings_CS::Debris_Limit()) {
        if (eng::GameObject* pieces = eng::instantiate(*separatedObjectPrefab, world(),
                                                       stage->position(), stage->rotation())) {
            // The pieces keep a fifth of the craft's velocity, so 50 units per second becomes 10.
            Damage_Control_Child_Debris_CS::Release_Pieces(*pieces, velocity * 0.2f, impulsPivot,
                                                           30000.0f);
        }
    }
    if (eng::MeshRenderer* mesh = bodyMeshRenderer.get())
        mesh->set_enabled(true);
    if (eng::Collider* body = bodyCollider.get())
        body->set_enabled(true);
    // Comes last because the pieces take their position and rotation from the stage.
    world().destroy(stage);
}
