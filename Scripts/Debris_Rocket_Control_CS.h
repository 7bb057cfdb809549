#pragma once
// The rocket stage a spacecraft climbs on: visible during the ascent in place of the craft,
// then replaced by the craft itself while the spent stage falls away as pieces.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/io/content.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"

class Debris_Rocket_Control_CS : public eng::Component {
public:
    // Separates the stage; velocity and impulsPivot are the craft's at that moment.
    void Boost_Finished(eng::Vec3 velocity, eng::Vec3 impulsPivot);

    void start() override;

    // For the path prediction: the stage's object and collider, the craft's own collider,
    // and the game time at which the stage's collider comes on (it is off until then).
    eng::GameObject* stage_object() const { return thisTransform.get(); }
    eng::Collider* stage_collider() const { return thisCollider.get(); }
    eng::Collider* body_collider() const { return bodyCollider.get(); }
    float collider_on_at() const { return colliderOnAt; }

    template <class D>
    static void describe(D& d) {
        d.field("thisTransform", &Debris_Rocket_Control_CS::thisTransform);
        d.field("thisCollider", &Debris_Rocket_Control_CS::thisCollider);
        d.field("bodyCollider", &Debris_Rocket_Control_CS::bodyCollider);
        d.field("bodyMeshRenderer", &Debris_Rocket_Control_CS::bodyMeshRenderer);
        d.field("separatedObjectPrefab", &Debris_Rocket_Control_CS::separatedObjectPrefab);
    }

private:
    eng::Routine No_Collide_Timer();

    eng::Ref<eng::GameObject> thisTransform;
    eng::Ref<eng::Collider> thisCollider;
    eng::Ref<eng::Collider> bodyCollider;
    eng::Ref<eng::MeshRenderer> bodyMeshRenderer;
    const eng::Template* separatedObjectPrefab = nullptr;
    float colliderOnAt = 0.0f;
};
