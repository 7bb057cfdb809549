#include "Scripts/Game_Components.h"

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "engine/io/registry.h"
#include "engine/runtime/dump.h"

void register_game_components(eng::ComponentRegistry& registry) {
    if (registry.find("Game_Controller_CS")) return;
    registry.add<Game_Controller_CS>("Game_Controller_CS");
    registry.add<Planet_Gravity_CS>("Planet_Gravity_CS");
    eng::set_dump_section("paused", [](eng::World&) { return eng::Json(Game_Controller_CS::Is_Paused); });
}

void reset_game_statics() {
    General_Settings_CS::Current_Option_Data = std::make_shared<Option_Data>();
    General_Settings_CS::Current_Selected_Scene_Index = 0;
    General_Settings_CS::IsCameraButtonPressing = false;
    General_Settings_CS::IsSwitchPlanetPlusButtonPressing = false;
    General_Settings_CS::IsSwitchPlanetMinusButtonPressing = false;
    Game_Controller_CS::Instance = nullptr;
    Game_Controller_CS::Is_Paused = false;
}
