#pragma once
// The registry of a stage's launched bodies: satellites (spacecraft) and debris (fragments),
// oldest first. It names and numbers satellites, keeps one selected, shows the read-outs about
// it, holds the body limit and the size of the play area.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/widgets.h"

class Debris_ID_CS;

class Debris_Manager_CS : public eng::Component {
public:
    static inline eng::Ref<Debris_Manager_CS> Instance;

    float Limit_Sqr_Distance = 160000.0f;  // play area: 400 units around the origin
    eng::Ref<eng::Text> countText, limitText, nameText, closestPlanetText, surfaceDistText,
        speedText, boostPeriodText;
    // The selected satellite; reads as none once its body is gone.
    eng::Ref<Debris_ID_CS> Selected_Debris_ID_Script;

    // True when an object has left the play area (farther from the origin than the limit).
    static bool Is_Out_Of_Area(const eng::GameObject* object);

    // The bodies that count against the limit: those registered, and those made since that
    // have not registered yet (a body registers before its first frame, so every launch and
    // break-up of one frame would otherwise see the count as it was when the frame began).
    int Debris_Count() const;
    int satellite_count() const { return static_cast<int>(satelliteList.size()); }
    int debris_count() const { return static_cast<int>(debrisList.size()); }
    int selected_index() const { return selectedIndex; }
    // The registered bodies, oldest first.
    const std::vector<eng::Ref<Debris_ID_CS>>& satellites() const { return satelliteList; }
    const std::vector<eng::Ref<Debris_ID_CS>>& debris() const { return debrisList; }

    // A body was made: it counts from now on, until it registers or is gone.
    void Note_Arriving(Debris_ID_CS* idScript);
    void Receive_ID_Script(Debris_ID_CS* idScript, bool isSatellite);
    void Remove_ID(Debris_ID_CS* idScript, bool isSatellite);
    // Moves the selection count places along the satellites, with wrap-around.
    void Switch_Debris(int count);
    // Moves the body limit count places along the limit choices, with wrap-around.
    void Switch_Limit(int count);

    void awake() override;
    void start() override;
    // The read-outs, after every frame update: the planet manager's search for this frame's
    // selected craft has run by then.
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("Limit_Sqr_Distance", &Debris_Manager_CS::Limit_Sqr_Distance);
        d.field("countText", &Debris_Manager_CS::countText);
        d.field("limitText", &Debris_Manager_CS::limitText);
        d.field("nameText", &Debris_Manager_CS::nameText);
        d.field("closestPlanetText", &Debris_Manager_CS::closestPlanetText);
        d.field("surfaceDistText", &Debris_Manager_CS::surfaceDistText);
        d.field("speedText", &Debris_Manager_CS::speedText);
        d.field("boostPeriodText", &Debris_Manager_CS::boostPeriodText);
        d.op("Switch_Debris", &Debris_Manager_CS::Switch_Debris);
        d.op("Switch_Limit", &Debris_Manager_CS::Switch_Limit);
    }

private:
    std::vector<eng::Ref<Debris_ID_CS>> satelliteList;
    std::vector<eng::Ref<Debris_ID_CS>> debrisList;
    // Bodies made and not registered yet; those destroyed before they registered read as none.
    std::vector<eng::Ref<Debris_ID_CS>> arrivingList;
    int selectedIndex = 0;
    int serialNum = 0;
};
