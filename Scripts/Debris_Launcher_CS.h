#pragma once
// A launch site on a turning planet (or tied to a midpoint). On a launch press it creates a
// spacecraft from its deck just above the surface, aimed at random, with its boost, spin and
// the turning surface's velocity.

#include <vector>

#include "Scriptable Objects/Scripts/Debris_Deck.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

class Planet_Rotation_CS;

class Debris_Launcher_CS : public eng::Component {
public:
    // One launch attempt; boostRate 0 gives the shortest boost, 1 the longest.
    void Launch(float boostRate);
    // The ground speed of the turning planet at spawnPos, along the anchor's forward axis.
    eng::Vec3 Get_Initial_Velocity(eng::Vec3 spawnPos) const;

    void start() override;

    template <class D>
    static void describe(D& d) {
        d.field("debrisDeck", &Debris_Launcher_CS::debrisDeck);
        d.field("rotationSpeed", &Debris_Launcher_CS::rotationSpeed);
        d.field("rotationPeriod", &Debris_Launcher_CS::rotationPeriod);
        d.field("boostForce", &Debris_Launcher_CS::boostForce);
        d.field("boostClampPeriodRange", &Debris_Launcher_CS::boostClampPeriodRange);
        d.field("planetTransform", &Debris_Launcher_CS::planetTransform);
        d.field("midPointTransform", &Debris_Launcher_CS::midPointTransform);
        d.field("planetRadius", &Debris_Launcher_CS::planetRadius);
        d.field("rotationPivotScript", &Debris_Launcher_CS::rotationPivotScript);
        d.field("anchorTransform", &Debris_Launcher_CS::anchorTransform);
    }

    const std::vector<int>& bag() const { return debrisIndexList; }

private:
    const Debris_Deck* debrisDeck = nullptr;
    float rotationSpeed = 60.0f;
    float rotationPeriod = 2.0f;
    float boostForce = 50000.0f;
    eng::Vec2 boostClampPeriodRange{2.0f, 5.0f};
    eng::Ref<eng::GameObject> planetTransform;
    eng::Ref<eng::GameObject> midPointTransform;
    float planetRadius = 20.0f;
    eng::Ref<Planet_Rotation_CS> rotationPivotScript;
    eng::Ref<eng::GameObject> anchorTransform;

    eng::GameObject* thisTransform = nullptr;
    eng::Ref<eng::GameObject> rotationPivotTransform;
    std::vector<int> debrisIndexList;
};
