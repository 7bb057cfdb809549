#include "Scripts/Damage_Control_Scripts/Damage_Control_Center_CS.h"

#include "Scripts/Damage_Control_Scripts/Damage_Control_Child_Debris_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Layer_Settings_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

namespace {
const std::string& name_of(const eng::Ref<Debris_ID_CS>& id) {
    static const std::string none;
    return id ? id->Name : none;
}

// The identity on the other object of a contact or on one of its ancestors. Both sides of a
// contact hear of it in the same step, so the other body may already have ended in this step:
// its objects are then being destroyed and the usual finders skip them, but they stay readable
// until the end of the frame, and the log must still name it.
const Debris_ID_CS* identity_of(const eng::GameObject* other) {
    for (const eng::GameObject* o = other; o; o = o->parent())
        for (const auto& component : o->components())
            if (const auto* id = dynamic_cast<const Debris_ID_CS*>(component.get()))
                return id;
    return nullptr;
}
}  // namespace

void Damage_Control_Center_CS::fixed_update() {
    if (isDead)
        return;
    if (Debris_Manager_CS::Is_Out_Of_Area(thisTransform.get())) {
        UI_Log_Control_CS::Post("{} Out of area.", name_of(idScript));
        Fly_Away();
    }
}

void Damage_Control_Center_CS::Fly_Away() {
    if (isDead)
        return;
    isDead = true;
    if (Debris_ID_CS* id = idScript.get())
        id->Destroyed();
    eng::GameObject* self = thisTransform.get();
    if (!self)
        return;
    // The main object coasts on, alone, for a few seconds more; the rest of the craft goes now.
    eng::GameObject* top = self->parent();
    self->set_parent(nullptr);
    if (top)
        world().destroy(top);
    world().destroy(self, 5.0f);
    world().destroy(this);
}

void Damage_Control_Center_CS::on_collision_enter(const eng::Collision& collision) {
    if (isDead)
        return;
    isDead = true;
    if (collision.gameObject && collision.gameObject->layer() == Layer_Settings_CS::Planet_Layer)
        crash(collision);
    else
        break_up(collision);
    Destroy_Process();
}

void Damage_Control_Center_CS::crash(const eng::Collision& collision) {
    eng::GameObject* self = thisTransform.get();
    eng::RigidBody* body = thisRigidbody.get();
    if (fallDownEffectPrefab && self && body) {
        // Where the craft was one step before the contact, outside the surface.
        const eng::Vec3 at = body->position() - body->velocity() * world().time().fixed_step();
        eng::instantiate(*fallDownEffectPrefab, world(), at, self->rotation());
    }
    if (const Planet_Gravity_CS* planet = collision.gameObject->get_component<Planet_Gravity_CS>())
        UI_Log_Control_CS::Post("{} Crashed on the {}.", name_of(idScript), planet->Name);
}

void Damage_Control_Center_CS::break_up(const eng::Collision& collision) {
    eng::GameObject* self = thisTransform.get();
    eng::RigidBody* body = thisRigidbody.get();
    if (!self)
        return;
    if (destroyedEffectPrefab)
        eng::instantiate(*destroyedEffectPrefab, world(), self->position(), self->rotation());
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    if (childDebrisPrefab && body && General_Settings_CS::Current_Option_Data->Spawn_Debris &&
        registry && registry->Debris_Count() < General_Settings_CS::Debris_Limit()) {
        if (eng::GameObject* pieces =
                eng::instantiate(*childDebrisPrefab, world(), self->position(), self->rotation())) {
            const float f = world().random().range(0.5f, 1.0f);  // one factor for every piece
            Damage_Control_Child_Debris_CS::Release_Pieces(*pieces, body->velocity() * f,
                                                           body->position(), 5000.0f);
        }
    }
    if (const Debris_ID_CS* other = identity_of(collision.gameObject))
        UI_Log_Control_CS::Post("{} Collided with {}.", name_of(idScript), other->Name);
}

void Damage_Control_Center_CS::Destroy_Process() {
    if (eng::GameObject* trail = trailTransform.get()) {
        trail->set_parent(nullptr);  // stays where it is, fading
        world().destroy(trail, trailLifeTime);
    }
    if (Debris_ID_CS* id = idScript.get())
        id->Destroyed();
    eng::GameObject* self = thisTransform.get();
    eng::GameObject* top = self ? self->parent() : nullptr;
    world().destroy(top ? top : self);
}
