#pragma once
// The player's choices: the only state that is saved. Members are in stored order.

#include <cstdint>

struct Option_Data {
    int32_t Rendering_Index = 0;   // 0 = full render scale, 1 = 0.75, 2 = 0.5
    int32_t Target_FPS_Index = 0;  // 0 = the display's refresh rate, 1 = half of it
    bool Enable_Bloom = true;
    bool Draw_Trail = true;
    bool Planet_Shade = true;  // true: the sun stays fixed; false: it rides with the camera
    bool Enable_BGM = true;
    bool Enable_Sound = true;
    bool Spawn_Debris = true;  // broken bodies and spent stages leave pieces
    bool Show_Log = false;
    int32_t Debris_Limit_Index = 0;  // into General_Settings_CS::Debris_Limit_Array, 0 to 4
};
