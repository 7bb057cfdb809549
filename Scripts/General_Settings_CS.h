#pragma once
// What every scene shares: the live options, fixed tables, key bindings and the one-shot
// flags raised by on-screen buttons. Lives for the process; a scene load resets nothing.

#include <array>
#include <memory>
#include <string>

#include "Scripts/Option_Data.h"

class General_Settings_CS {
public:
    General_Settings_CS() = delete;

    // The live options. Read through this every time: the loader replaces the whole record.
    static inline std::shared_ptr<Option_Data> Current_Option_Data =
        std::make_shared<Option_Data>();

    static inline const std::array<float, 3> Time_Scale_Array = {1.0f, 0.75f, 0.5f};
    static inline const std::array<std::string, 3> Time_Scale_Text_Array = {"x 1.0", "x 0.75",
                                                                            "x 0.5"};
    static inline const std::array<int, 5> Debris_Limit_Array = {200, 400, 600, 800, 1000};

    static inline bool Use_Japanese = true;
    static inline int Current_Selected_Scene_Index = 0;  // the stage chosen in the menu
    // The predicted path of the selected craft is drawn (the HUD's path toggle). Kept apart
    // from Current_Option_Data, whose stored record keeps its exact form.
    static inline bool Show_Predicted_Path = false;

    // One-shot flags: raised by a button, cleared by their consumer when it acts on them.
    static inline bool IsCameraButtonPressing = false;
    static inline bool IsSwitchPlanetPlusButtonPressing = false;
    static inline bool IsSwitchPlanetMinusButtonPressing = false;

    // Keys that mirror the on-screen buttons.
    static inline int launchKeyCode = 324;             // right mouse button
    static inline int cameraKeyCode = 99;              // C
    static inline int switchDebrisMinusKeyCode = 97;   // A
    static inline int switchDebrisPlusKeyCode = 100;   // D
    static inline int switchPlanetMinusKeyCode = 113;  // Q
    static inline int switchPlanetPlusKeyCode = 101;   // E

    // The most bodies that may exist at once. Trusts the index; the body registry keeps it
    // in range.
    static int Debris_Limit() {
        return Debris_Limit_Array[Current_Option_Data->Debris_Limit_Index];
    }
};
