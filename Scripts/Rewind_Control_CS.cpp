#include "Scripts/Rewind_Control_CS.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <string>

#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Light_Control_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"
#include "engine/runtime/stage_history.h"

namespace {

// The statics a stage start reads, by value. Handles to objects are left out: a stage start
// finds every one of them pointing into the scene it replaces, which reads as none.
struct Stage_Statics {
    Option_Data Options;
    bool Use_Japanese = true;
    int Current_Selected_Scene_Index = 0;
    bool IsCameraButtonPressing = false;
    bool IsSwitchPlanetPlusButtonPressing = false;
    bool IsSwitchPlanetMinusButtonPressing = false;
    bool Show_Predicted_Path = false;
    int launchKeyCode = 0;
    int cameraKeyCode = 0;
    int switchDebrisMinusKeyCode = 0;
    int switchDebrisPlusKeyCode = 0;
    int switchPlanetMinusKeyCode = 0;
    int switchPlanetPlusKeyCode = 0;
    bool Is_Paused = false;
    std::string Closest_Planet_Name;
    eng::Vec3 Closest_Planet_Position{0.0f};
    float Closest_Planet_Surface_Dist = 0.0f;
};

Stage_Statics save_statics() {
    using G = General_Settings_CS;
    Stage_Statics s;
    if (G::Current_Option_Data)
        s.Options = *G::Current_Option_Data;
    s.Use_Japanese = G::Use_Japanese;
    s.Current_Selected_Scene_Index = G::Current_Selected_Scene_Index;
    s.IsCameraButtonPressing = G::IsCameraButtonPressing;
    s.IsSwitchPlanetPlusButtonPressing = G::IsSwitchPlanetPlusButtonPressing;
    s.IsSwitchPlanetMinusButtonPressing = G::IsSwitchPlanetMinusButtonPressing;
    s.Show_Predicted_Path = G::Show_Predicted_Path;
    s.launchKeyCode = G::launchKeyCode;
    s.cameraKeyCode = G::cameraKeyCode;
    s.switchDebrisMinusKeyCode = G::switchDebrisMinusKeyCode;
    s.switchDebrisPlusKeyCode = G::switchDebrisPlusKeyCode;
    s.switchPlanetMinusKeyCode = G::switchPlanetMinusKeyCode;
    s.switchPlanetPlusKeyCode = G::switchPlanetPlusKeyCode;
    s.Is_Paused = Game_Controller_CS::Is_Paused;
    s.Closest_Planet_Name = Planet_Manager_CS::Closest_Planet_Name;
    s.Closest_Planet_Position = Planet_Manager_CS::Closest_Planet_Position;
    s.Closest_Planet_Surface_Dist = Planet_Manager_CS::Closest_Planet_Surface_Dist;
    return s;
}

void restore_statics(const Stage_Statics& s) {
    using G = General_Settings_CS;
    // A new record, as the loader hands one over: whoever holds the old one keeps it.
    G::Current_Option_Data = std::make_shared<Option_Data>(s.Options);
    G::Use_Japanese = s.Use_Japanese;
    G::Current_Selected_Scene_Index = s.Current_Selected_Scene_Index;
    G::IsCameraButtonPressing = s.IsCameraButtonPressing;
    G::IsSwitchPlanetPlusButtonPressing = s.IsSwitchPlanetPlusButtonPressing;
    G::IsSwitchPlanetMinusButtonPressing = s.IsSwitchPlanetMinusButtonPressing;
    G::Show_Predicted_Path = s.Show_Predicted_Path;
    G::launchKeyCode = s.launchKeyCode;
    G::cameraKeyCode = s.cameraKeyCode;
    G::switchDebrisMinusKeyCode = s.switchDebrisMinusKeyCode;
    G::switchDebrisPlusKeyCode = s.switchDebrisPlusKeyCode;
    G::switchPlanetMinusKeyCode = s.switchPlanetMinusKeyCode;
    G::switchPlanetPlusKeyCode = s.switchPlanetPlusKeyCode;
    Game_Controller_CS::Is_Paused = s.Is_Paused;
    Planet_Manager_CS::Closest_Planet_Name = s.Closest_Planet_Name;
    Planet_Manager_CS::Closest_Planet_Position = s.Closest_Planet_Position;
    Planet_Manager_CS::Closest_Planet_Surface_Dist = s.Closest_Planet_Surface_Dist;
}

// The statics as they lie in memory, part of every snapshot of the stage: a snapshot puts
// the whole stage back as it was, handles to its objects included.
template <class T>
void keep_with_stage(T& value) {
    eng::stage_memory::keep_with_stage(&value, sizeof value);
}

void keep_statics_with_stage() {
    using G = General_Settings_CS;
    keep_with_stage(G::Current_Option_Data);
    keep_with_stage(G::Use_Japanese);
    keep_with_stage(G::Current_Selected_Scene_Index);
    keep_with_stage(G::IsCameraButtonPressing);
    keep_with_stage(G::IsSwitchPlanetPlusButtonPressing);
    keep_with_stage(G::IsSwitchPlanetMinusButtonPressing);
    keep_with_stage(G::Show_Predicted_Path);
    keep_with_stage(G::launchKeyCode);
    keep_with_stage(G::cameraKeyCode);
    keep_with_stage(G::switchDebrisMinusKeyCode);
    keep_with_stage(G::switchDebrisPlusKeyCode);
    keep_with_stage(G::switchPlanetMinusKeyCode);
    keep_with_stage(G::switchPlanetPlusKeyCode);
    keep_with_stage(Game_Controller_CS::Instance);
    keep_with_stage(Game_Controller_CS::Is_Paused);
    keep_with_stage(Debris_Manager_CS::Instance);
    keep_with_stage(Light_Control_CS::Instance);
    keep_with_stage(Planet_Manager_CS::Selected_Planet_Script);
    keep_with_stage(Planet_Manager_CS::Closest_Planet_Name);
    keep_with_stage(Planet_Manager_CS::Closest_Planet_Position);
    keep_with_stage(Planet_Manager_CS::Closest_Planet_Surface_Dist);
}

}  // namespace

void Rewind_Control_CS::Register_Stage_Statics() {
    static const bool kept = (keep_statics_with_stage(), true);
    (void)kept;
    eng::set_game_state_hooks({[] { return std::any(save_statics()); },
                               [](const std::any& saved) {
                                   if (const auto* s = std::any_cast<Stage_Statics>(&saved))
                                       restore_statics(*s);
                               }});
}

void Rewind_Control_CS::awake() {
    // From the stage's first frame on, so that any moment of it can be played again.
    if (auto* history = world().service<eng::StageHistory>())
        history->keep_input();
}

void Rewind_Control_CS::update() {
    // The key works while the game is paused too, when the HUD is hidden behind the menu.
    if (world().input().key_down(rewindKeyCode))
        Rewind();
}

void Rewind_Control_CS::Rewind() {
    eng::StageHistory* history = world().service<eng::StageHistory>();
    if (!history || history->replay_requested())
        return;  // twice in one frame is once
    const double seconds = std::isfinite(Rewind_Seconds) ? std::max(0.0f, Rewind_Seconds) : 0.0;
    // Now is the end of the frame in play (its clocks have advanced already).
    const double now = static_cast<double>(world().time().time());
    history->replay_to(history->frame_at_time(now - seconds));
}
