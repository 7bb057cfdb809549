/*
 * Fills the engine's component registry with the game's component types, each under a string equal
 * to its class name, and adds the members that put game state into a dump. One entry point does
 * all of it: it checks whether the registry has been filled, adds the main list, then calls a
 * local helper for the HUD and framing components. The dump members are functions that read the
 * state when they are called, not when they are registered. A separate function resets the game's
 * statics through Game_Statics.
 */
#include "Scripts/Game_Components.h"

#include "Scripts/Break_Object_CS.h"
#include "Scripts/Camera_Scripts/Camera_Follow_Framing_CS.h"
#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Camera_Scripts/Camera_Rotation_CS.h"
#include "Scripts/Camera_Scripts/Camera_Rotation_Input_CS.h"
#include "Scripts/Camera_Scripts/Camera_Rotation_Menu_CS.h"
#include "Scripts/Camera_Scripts/Camera_Zoom_CS.h"
#include "Scripts/Camera_Scripts/Camera_Zoom_Input_CS.h"
#include "Scripts/Confirm_Window_CS.h"
#include "Scripts/Damage_Control_Scripts/Damage_Control_Center_CS.h"
#include "Scripts/Damage_Control_Scripts/Damage_Control_Child_Debris_CS.h"
#include "Scripts/Data_Load_Manager_CS.h"
#include "Scripts/Data_Save_Manager_CS.h"
#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Launcher_CS.h"
#include "Scripts/Debris_Launcher_Manager_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Debris_Rocket_Control_CS.h"
#include "Scripts/Debris_Rotation_Control_CS.h"
#include "Scripts/Eight_Motion_CS.h"
#include "Scripts/FPS_Counter_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Game_Statics.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Lens_Flare_Control_CS.h"
#include "Scripts/Light_Control_CS.h"
#include "Scripts/MainBody_Setting_CS.h"
#include "Scripts/Menu_Camera_Fit_CS.h"
#include "Scripts/Menu_Controller_CS.h"
#include "Scripts/Menu_Stage_Data_CS.h"
#include "Scripts/Open_URL_CS.h"
#include "Scripts/Option_Manager_CS.h"
#include "Scripts/Particle_Control_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/Planet_Rotation_CS.h"
#include "Scripts/Planet_Velocity_Exam_CS.h"
#include "Scripts/Rewind_Control_CS.h"
#include "Scripts/Scene_Open_CS.h"
#include "Scripts/ScreenShot.h"
#include "Scripts/Time_Scale_Controller_CS.h"
#include "Scripts/Touch_Event_Listener_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "Scripts/Trail_Control_CS.h"
#include "Scripts/UI_Adjuster_CS.h"
#include "Scripts/UI_Button_Pressing_Effect_CS.h"
#include "Scripts/UI_Debris_Marker_CS.h"
#include "Scripts/UI_Fade_Control_CS.h"
#include "Scripts/UI_First_Visit_Hint_CS.h"
#include "Scripts/UI_License_Pages_CS.h"
#include "Scripts/UI_Load_Error_CS.h"
#include "Scripts/UI_Log_Backdrop_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "Scripts/UI_Notice_CS.h"
#include "Scripts/UI_Record_Mark_CS.h"
#include "Scripts/UI_Selected_Craft_Pointer_CS.h"
#include "Scripts/UI_Switch_Language_CS.h"
#include "engine/io/registry.h"

namespace {
// The HUD's helpers for a new player: the log's fitted backdrop, brief notices, the
// first-visit hint, the selected craft's name and edge arrow, the recording mark; and the
// menu's framing of its stages at every window shape; the craft view's framing.
void register_first_minutes_components(eng::ComponentRegistry& registry) {
    // These sit behind the check in register_game_components, which is the caller, so the helper
    // needs no check of its own.
    registry.add<UI_First_Visit_Hint_CS>("UI_First_Visit_Hint_CS");
    registry.add<UI_Log_Backdrop_CS>("UI_Log_Backdrop_CS");
    registry.add<UI_Notice_CS>("UI_Notice_CS");
    registry.add<UI_Selected_Craft_Pointer_CS>("UI_Selected_Craft_Pointer_CS");
    registry.add<UI_Record_Mark_CS>("UI_Record_Mark_CS");
    registry.add<Menu_Camera_Fit_CS>("Menu_Camera_Fit_CS");
    registry.add<Camera_Follow_Framing_CS>("Camera_Follow_Framing_CS");
}

}  // namespace

// A new component needs its header included above and one add line, here or in the helper. The
// string has to be the name that lookups use, as the find call below does.
void register_game_components(eng::ComponentRegistry& registry) {
    // One name stands for the whole list: if it is present, the registry has been filled and a
    // repeated call changes nothing. The name tested must be one that this function registers, or
    // the check would never stop a second pass.
    if (registry.find("Game_Controller_CS"))
        return;
    // The check above looks for this entry, so renaming or removing it means changing the check as
    // well.
    registry.add<Game_Controller_CS>("Game_Controller_CS");
    registry.add<Planet_Gravity_CS>("Planet_Gravity_CS");
    registry.add<Planet_Manager_CS>("Planet_Manager_CS");
    registry.add<Planet_Rotation_CS>("Planet_Rotation_CS");
    registry.add<Eight_Motion_CS>("Eight_Motion_CS");
    registry.add<Planet_Velocity_Exam_CS>("Planet_Velocity_Exam_CS");
    registry.add<Light_Control_CS>("Light_Control_CS");
    registry.add<Lens_Flare_Control_CS>("Lens_Flare_Control_CS");
    registry.add<UI_Log_Control_CS>("UI_Log_Control_CS");
    registry.add<Debris_ID_CS>("Debris_ID_CS");
    registry.add<Debris_Manager_CS>("Debris_Manager_CS");
    registry.add<Debris_Launcher_CS>("Debris_Launcher_CS");
    // Its describe also names two operations, Launch_Button_Pressed and Random_Button_Pressed.
    // Call_Launcher is public but has no entry there.
    registry.add<Debris_Launcher_Manager_CS>("Debris_Launcher_Manager_CS");
    registry.add<MainBody_Setting_CS>("MainBody_Setting_CS");
    registry.add<Debris_Booster_Control_CS>("Debris_Booster_Control_CS");
    registry.add<Debris_Rotation_Control_CS>("Debris_Rotation_Control_CS");
    registry.add<Debris_Rocket_Control_CS>("Debris_Rocket_Control_CS");
    registry.add<Damage_Control_Center_CS>("Damage_Control_Center_CS");
    registry.add<Damage_Control_Child_Debris_CS>("Damage_Control_Child_Debris_CS");
    registry.add<Break_Object_CS>("Break_Object_CS");
    registry.add<Particle_Control_CS>("Particle_Control_CS");
    registry.add<Trail_Control_CS>("Trail_Control_CS");
    registry.add<Touch_Observer_CS>("Touch_Observer_CS");
    registry.add<Touch_Event_Listener_CS>("Touch_Event_Listener_CS");
    registry.add<Camera_Pivot_CS>("Camera_Pivot_CS");
    registry.add<Camera_Rotation_CS>("Camera_Rotation_CS");
    registry.add<Camera_Rotation_Menu_CS>("Camera_Rotation_Menu_CS");
    registry.add<Camera_Rotation_Input_CS>("Camera_Rotation_Input_CS");
    registry.add<Camera_Zoom_CS>("Camera_Zoom_CS");
    registry.add<Camera_Zoom_Input_CS>("Camera_Zoom_Input_CS");
    registry.add<UI_Button_Pressing_Effect_CS>("UI_Button_Pressing_Effect_CS");
    registry.add<UI_Debris_Marker_CS>("UI_Debris_Marker_CS");
    // Its describe is empty, so it offers no fields; its refresh time, text format and colours are
    // constants in the class.
    registry.add<FPS_Counter_CS>("FPS_Counter_CS");
    registry.add<Time_Scale_Controller_CS>("Time_Scale_Controller_CS");
    registry.add<Rewind_Control_CS>("Rewind_Control_CS");
    // Being past the check, this is skipped when the same registry is passed again, but runs once
    // more for a registry that has not been filled.
    Game_Statics::register_with_engine();
    registry.add<Confirm_Window_CS>("Confirm_Window_CS");
    registry.add<UI_Adjuster_CS>("UI_Adjuster_CS");
    registry.add<Data_Save_Manager_CS>("Data_Save_Manager_CS");
    registry.add<Data_Load_Manager_CS>("Data_Load_Manager_CS");
    registry.add<UI_Fade_Control_CS>("UI_Fade_Control_CS");
    registry.add<Scene_Open_CS>("Scene_Open_CS");
    registry.add<Menu_Stage_Data_CS>("Menu_Stage_Data_CS");
    registry.add<Menu_Controller_CS>("Menu_Controller_CS");
    registry.add<Option_Manager_CS>("Option_Manager_CS");
    registry.add<UI_License_Pages_CS>("UI_License_Pages_CS");
    registry.add<UI_Switch_Language_CS>("UI_Switch_Language_CS");
    registry.add<UI_Load_Error_CS>("UI_Load_Error_CS");
    registry.add<Open_URL_CS>("Open_URL_CS");
    // The one class in the list without the _CS ending; the string follows the class name as it
    // stands.
    registry.add<ScreenShot>("ScreenShot");
    registry.add<Path_Prediction_CS>("Path_Prediction_CS");
    // The dump function belongs to the component's class, not to an instance, so it can be
    // registered before any world holds a Path_Prediction_CS.
    registry.add_dump_member("path", Path_Prediction_CS::Dump);
    register_first_minutes_components(registry);
    // The pause flag is static, so the world passed in is not used.
    registry.add_dump_member("paused",
                             [](eng::World&) { return eng::Json(Game_Controller_CS::Is_Paused); });
    // The live options, as the members they are stored with.
    registry.add_dump_member("options", [](eng::World&) {
        // Starts as an object, so the result is an object even before the first member is written.
        eng::Json options = eng::Json::object();
        // The visitor takes the value as auto because the members may differ in type. Each name
        // becomes a key, so a member that visit_option_members passes on appears in the dump with
        // no change here. Current_Option_Data is dereferenced when the dump runs, so it must point
        // at the options by then.
        visit_option_members(*General_Settings_CS::Current_Option_Data,
                             [&](const char* name, const auto& value) { options[name] = value; });
        return options;
    });
}

// Takes no registry: this is about static state, which outlives the components that use it.
void reset_game_statics() {
    Game_Statics::reset();
}
