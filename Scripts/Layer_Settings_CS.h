#pragma once
// Physics layer numbers and masks. Which layers collide is content (physics_layers.json).

#include <cstdint>

class Layer_Settings_CS {
public:
    Layer_Settings_CS() = delete;

    static constexpr int Body_Layer = 11;
    static constexpr int Planet_Layer = 15;
    // Every layer but the planets': planet colliders are never pulled.
    static constexpr int32_t Gravity_Layer_Mask = -32769;
    static constexpr int32_t Planet_Layer_Mask = 32768;
};
