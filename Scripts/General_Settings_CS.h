#pragma once
// What every scene shares: the live options, fixed tables, key bindings and the one-shot
// flags raised by on-screen buttons. Lives for the process; a scene load resets nothing.

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "Scripts/Option_Data.h"
#include "engine/core/math.h"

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

    // The most bodies that may exist at once. The body registry keeps the index in range,
    // but a stored file can put it anywhere and the first frame of a stage may read it before
    // the registry's set-up: the read wraps it as a step of 0 would, and never leaves the table.
    static int Debris_Limit() {
        const int count = static_cast<int>(Debris_Limit_Array.size());
        const int index = eng::floor_mod_step(Current_Option_Data->Debris_Limit_Index, 0, count);
        // Far from 0 the step's float arithmetic can land on `count` itself.
        return Debris_Limit_Array[static_cast<size_t>(std::clamp(index, 0, count - 1))];
    }
};
