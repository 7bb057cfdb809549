#pragma once
// The game's process-wide statics in one record, and which of them a rewind takes back.
//
// The stage's: the published instances, the pause, the closest planet and the one-shot button
// flags. They hold what a stage is at a moment, so they are taken with the stage's start and
// with each of its snapshots and put back with them. Each is a plain value (no owner of
// memory: a copy is its bytes), which the compiler holds.
//
// The player's: the option record and the path switch. A rewind never takes them back. The
// frames a rewind plays again between a snapshot and the moment it lands on play with the
// values they had then, so that the stage it lands on is exactly the stage that was; from the
// landing frame on the player's values of now are back and applied to the stage again.
//
// The process's: the stage chosen in the menu, the language, the key bindings and whether the
// stored options were read. Neither taken back nor kept with a stage.
//
// The one visitor below lists the stage's and the player's statics for the reset, the stage's
// start and its snapshots alike.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Light_Control_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "Scripts/UI_Fade_Control_CS.h"
#include "Scripts/UI_Log_Control_CS.h"

namespace eng {
class World;
}

class Game_Statics {
public:
    Game_Statics() = delete;

    // Calls visit(name, member, initial) for every static of the stage, with the value a fresh
    // process starts it with.
    template <class Visit>
    static void visit_stage(Visit&& visit) {
        using G = General_Settings_CS;
        visit("Game_Controller_CS::Instance", Game_Controller_CS::Instance,
              eng::Ref<Game_Controller_CS>());
        visit("Game_Controller_CS::Is_Paused", Game_Controller_CS::Is_Paused, false);
        visit("Debris_Manager_CS::Instance", Debris_Manager_CS::Instance,
              eng::Ref<Debris_Manager_CS>());
        visit("Light_Control_CS::Instance", Light_Control_CS::Instance,
              eng::Ref<Light_Control_CS>());
        visit("Camera_Pivot_CS::Instance", Camera_Pivot_CS::Instance, eng::Ref<Camera_Pivot_CS>());
        visit("UI_Log_Control_CS::Instance", UI_Log_Control_CS::Instance,
              eng::Ref<UI_Log_Control_CS>());
        visit("UI_Fade_Control_CS::Instance", UI_Fade_Control_CS::Instance,
              eng::Ref<UI_Fade_Control_CS>());
        visit("Touch_Observer_CS::instance", Touch_Observer_CS::instance,
              eng::Ref<Touch_Observer_CS>());
        visit("Planet_Manager_CS::Selected_Planet_Script",
              Planet_Manager_CS::Selected_Planet_Script, eng::Ref<Planet_Gravity_CS>());
        visit("Planet_Manager_CS::Closest_Planet_Name", Planet_Manager_CS::Closest_Planet_Name,
              Planet_Name_Text());
        visit("Planet_Manager_CS::Closest_Planet_Position",
              Planet_Manager_CS::Closest_Planet_Position, eng::Vec3(0.0f));
        visit("Planet_Manager_CS::Closest_Planet_Surface_Dist",
              Planet_Manager_CS::Closest_Planet_Surface_Dist, 0.0f);
        visit("General_Settings_CS::IsCameraButtonPressing", G::IsCameraButtonPressing, false);
        visit("General_Settings_CS::IsSwitchPlanetPlusButtonPressing",
              G::IsSwitchPlanetPlusButtonPressing, false);
        visit("General_Settings_CS::IsSwitchPlanetMinusButtonPressing",
              G::IsSwitchPlanetMinusButtonPressing, false);
    }

    // Calls visit(name, member, initial) for every static of the player's.
    template <class Visit>
    static void visit_player(Visit&& visit) {
        using G = General_Settings_CS;
        visit("General_Settings_CS::Current_Option_Data", *G::Current_Option_Data, Option_Data());
        visit("General_Settings_CS::Show_Predicted_Path", G::Show_Predicted_Path, false);
    }

    // The stage's statics and the player's as they are now, into `out` (its room reused).
    static void take(std::vector<std::byte>& out);
    // Puts what take gave back, before the stage is played again from there. The player's
    // values of now are kept aside until the replay lands.
    static void put_back(const std::vector<std::byte>& from);
    // The replay has reached the frame it plays on from: the player's values of the moment
    // the rewind was asked for are back, and applied to the stage (the options panel and what
    // it applies, the limit's read-out, the path switch).
    static void replay_landed(eng::World& world);
    // Every static as a fresh process has it (tests).
    static void reset();
    // Hands the engine take, put_back and replay_landed; once, when the game's components are
    // registered.
    static void register_with_engine();
};
