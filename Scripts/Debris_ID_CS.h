#pragma once
// The identity of every launched spacecraft and every fragment: its display name, where it
// is, and whether it is a satellite or debris. It registers the body with the stage's
// registry before its first frame and unregisters it when the body ends.

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

class Debris_ID_CS : public eng::Component {
public:
    std::string Name = "Sat.";
    eng::Ref<eng::GameObject> Body_Transform;
    eng::Ref<eng::RigidBody> Body_Rigidbody;
    float Boost_Period = 0.0f;  // set by the launcher before the body registers

    void Initialize();
    void Destroyed();
    bool is_satellite() const { return isSatellite; }

    void awake() override;  // counts against the body limit from now on
    void start() override { Initialize(); }
    // A body removed some other way (its template's root went, the scene is unloaded) leaves
    // the registry too, so the counts stay exact; after Destroyed this does nothing.
    void on_destroy() override { Destroyed(); }

    template <class D>
    static void describe(D& d) {
        d.field("isSatellite", &Debris_ID_CS::isSatellite);
        d.field("Name", &Debris_ID_CS::Name);
        d.field("Body_Transform", &Debris_ID_CS::Body_Transform);
        d.field("Body_Rigidbody", &Debris_ID_CS::Body_Rigidbody);
        d.field("Boost_Period", &Debris_ID_CS::Boost_Period);
    }

private:
    bool isSatellite = true;
    bool registered = false;
};
