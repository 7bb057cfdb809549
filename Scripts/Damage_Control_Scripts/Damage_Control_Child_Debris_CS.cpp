#include "Scripts/Damage_Control_Scripts/Damage_Control_Child_Debris_CS.h"

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"

void Damage_Control_Child_Debris_CS::Receive_Forece(eng::Vec3 velocity, eng::Vec3 impulsPivot,
                                                    float impulsForce) {
    eng::RigidBody* body = thisRigidbody.get();
    if (!body)
        return;
    body->set_velocity(velocity);
    body->add_explosion_force(impulsForce, impulsPivot, 10.0f, 0.0f, eng::ForceMode::Force);
}

void Damage_Control_Child_Debris_CS::Release_Pieces(eng::GameObject& pieces, eng::Vec3 velocity,
                                                    eng::Vec3 impulsPivot, float impulsForce) {
    // The list is kept for the next break-up, and taken out while in use, so a break-up set
    // off from inside this one gets a list of its own. It holds nothing between break-ups, so
    // its room is the process's, never the stage's: a rewind puts back the stage's memory, and
    // room of the stage held by a static would be handed out again under it.
    static thread_local std::vector<Damage_Control_Child_Debris_CS*> kept;
    std::vector<Damage_Control_Child_Debris_CS*> fragments = std::move(kept);
    fragments.clear();
    {
        eng::stage_memory::Outside outside;
        pieces.get_components_in_children(fragments);
    }
    bool topIsFragment = false;
    for (Damage_Control_Child_Debris_CS* fragment : fragments) {
        fragment->Receive_Forece(velocity, impulsPivot, impulsForce);
        eng::GameObject& piece = fragment->game_object();
        topIsFragment = topIsFragment || &piece == &pieces;
        if (&piece != &pieces)
            piece.set_parent(nullptr);  // as it would before its first frame
    }
    // The pieces have left it: nothing else would remove it (a template need not carry an
    // effect that removes itself), and every break-up would leave one more object behind.
    if (!topIsFragment)
        pieces.world().destroy(&pieces, Pieces_Linger);
    fragments.clear();
    kept = std::move(fragments);
}

void Damage_Control_Child_Debris_CS::start() {
    game_object().set_parent(nullptr);  // a top-level body of its own from now on
    start_routine(Collider_Timer());
}

eng::Routine Damage_Control_Child_Debris_CS::Collider_Timer() {
    if (eng::Collider* c = thisCollider.get())
        c->set_enabled(false);
    co_await eng::wait_seconds(2.0f);
    if (eng::Collider* c = thisCollider.get())
        c->set_enabled(true);
}

void Damage_Control_Child_Debris_CS::fixed_update() {
    if (isDead)
        return;
    if (Debris_Manager_CS::Is_Out_Of_Area(thisTransform.get())) {
        isDead = true;
        Destroy_Process();
    }
}

void Damage_Control_Child_Debris_CS::on_collision_enter(const eng::Collision&) {
    if (isDead)
        return;
    isDead = true;
    eng::GameObject* self = thisTransform.get();
    eng::RigidBody* body = thisRigidbody.get();
    if (destroyedEffectPrefab && self && body) {
        const eng::Vec3 at = body->position() - body->velocity() * world().time().fixed_step();
        eng::instantiate(*destroyedEffectPrefab, world(), at, self->rotation());
    }
    Destroy_Process();
}

void Damage_Control_Child_Debris_CS::Destroy_Process() {
    if (eng::GameObject* trail = trailTransform.get()) {
        trail->set_parent(nullptr);
        world().destroy(trail, trailLifeTime);
    }
    if (Debris_ID_CS* id = game_object().get_component<Debris_ID_CS>())
        id->Destroyed();
    world().destroy(&game_object());
}
