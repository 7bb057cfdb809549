#pragma once
// Leaves the scene for another one: a press locks every button and toggle, stops the
// simulation, clicks, fades picture and sound out (when the scene has a fader) and then loads
// the scene named in sceneName. All timing is real time, so it works while the game is paused;
// the next scene starts at time scale 1. An empty name opens the current scene again.

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"

class Scene_Open_CS : public eng::Component {
public:
    std::string sceneName;                      // "" is the scene open now
    const eng::AudioClip* pushSound = nullptr;  // optional click, on this object's audio source

    void Set_Scene_Name(std::string name);
    // Locks the user interface, then opens the scene behind a fade-out (or at once).
    void Button_Push();
    void Button_Push_Without_Fading();
    // Every other button on an active object is disabled and no longer drawn (its images and
    // texts, and those of its active children, are disabled); this object's own button stays
    // drawn but dead; every toggle becomes non-interactable. Nothing undoes it: the scene load
    // that follows replaces them all.
    void Disable_All_Buttons();
    // The opening; its first step runs at once, in the frame of the press.
    eng::Routine Open_Scene(bool useFading);
    // An opening has begun: the scene is being left (it is not rewound any more).
    bool Opening() const { return opening; }

    template <class D>
    static void describe(D& d) {
        d.field("sceneName", &Scene_Open_CS::sceneName);
        d.field("pushSound", &Scene_Open_CS::pushSound);
        d.op("Set_Scene_Name", &Scene_Open_CS::Set_Scene_Name);
        d.op("Button_Push", &Scene_Open_CS::Button_Push);
        d.op("Button_Push_Without_Fading", &Scene_Open_CS::Button_Push_Without_Fading);
        d.op("Disable_All_Buttons", &Scene_Open_CS::Disable_All_Buttons);
    }

private:
    bool opening = false;
};
