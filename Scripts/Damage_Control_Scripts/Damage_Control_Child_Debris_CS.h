#pragma once
// A fragment of a broken spacecraft or of a spent rocket stage. Its collider stays off for its
// first 2 s, so it cannot hit its siblings or the body it came from; its first contact, or
// leaving the play area, ends it without a log line.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/io/content.h"
#include "engine/physics/physics.h"

class Damage_Control_Child_Debris_CS : public eng::Component {
public:
    // Sets the fragment moving with `velocity`, pushed away from impulsPivot.
    void Receive_Forece(eng::Vec3 velocity, eng::Vec3 impulsPivot, float impulsForce);
    void Destroy_Process();

    // Sends every fragment of a freshly made piece template (`pieces` and all below it) on its
    // way with Receive_Forece, makes each a top-level body at once, and removes the emptied top
    // object after Pieces_Linger seconds of game time, whatever else the template carries (an
    // effect on it has that long to play out). A top object that is itself a fragment stays.
    static void Release_Pieces(eng::GameObject& pieces, eng::Vec3 velocity, eng::Vec3 impulsPivot,
                               float impulsForce);
    static constexpr float Pieces_Linger = 2.0f;

    void start() override;
    void fixed_update() override;
    void on_collision_enter(const eng::Collision& collision) override;

    template <class D>
    static void describe(D& d) {
        d.field("thisTransform", &Damage_Control_Child_Debris_CS::thisTransform);
        d.field("thisRigidbody", &Damage_Control_Child_Debris_CS::thisRigidbody);
        d.field("thisCollider", &Damage_Control_Child_Debris_CS::thisCollider);
        d.field("trailTransform", &Damage_Control_Child_Debris_CS::trailTransform);
        d.field("trailLifeTime", &Damage_Control_Child_Debris_CS::trailLifeTime);
        d.field("destroyedEffectPrefab", &Damage_Control_Child_Debris_CS::destroyedEffectPrefab);
    }

private:
    eng::Routine Collider_Timer();

    eng::Ref<eng::GameObject> thisTransform;
    eng::Ref<eng::RigidBody> thisRigidbody;
    eng::Ref<eng::Collider> thisCollider;
    eng::Ref<eng::GameObject> trailTransform;
    float trailLifeTime = 3.0f;
    const eng::Template* destroyedEffectPrefab = nullptr;
    bool isDead = false;
};
