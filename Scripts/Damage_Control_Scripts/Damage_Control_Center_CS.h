#pragma once
// Ends a spacecraft: its first contact either burns it up on a planet or breaks it into
// fragments, with one event-log line; leaving the play area makes it fly away. Sits on the
// spacecraft's main object, whose parent is the spacecraft's top object.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/io/content.h"
#include "engine/physics/physics.h"

class Debris_ID_CS;

class Damage_Control_Center_CS : public eng::Component {
public:
    void Fly_Away();
    void Destroy_Process();

    void fixed_update() override;
    void on_collision_enter(const eng::Collision& collision) override;

    template <class D>
    static void describe(D& d) {
        d.field("idScript", &Damage_Control_Center_CS::idScript);
        d.field("thisTransform", &Damage_Control_Center_CS::thisTransform);
        d.field("thisRigidbody", &Damage_Control_Center_CS::thisRigidbody);
        d.field("trailTransform", &Damage_Control_Center_CS::trailTransform);
        d.field("trailLifeTime", &Damage_Control_Center_CS::trailLifeTime);
        d.field("destroyedEffectPrefab", &Damage_Control_Center_CS::destroyedEffectPrefab);
        d.field("fallDownEffectPrefab", &Damage_Control_Center_CS::fallDownEffectPrefab);
        d.field("childDebrisPrefab", &Damage_Control_Center_CS::childDebrisPrefab);
    }

    bool is_dead() const { return isDead; }

private:
    void crash(const eng::Collision& collision);
    void break_up(const eng::Collision& collision);

    eng::Ref<Debris_ID_CS> idScript;
    eng::Ref<eng::GameObject> thisTransform;
    eng::Ref<eng::RigidBody> thisRigidbody;
    eng::Ref<eng::GameObject> trailTransform;
    float trailLifeTime = 5.0f;
    const eng::Template* destroyedEffectPrefab = nullptr;
    const eng::Template* fallDownEffectPrefab = nullptr;
    const eng::Template* childDebrisPrefab = nullptr;
    bool isDead = false;
};
