#pragma once
// Remembers the finger holding a holdable control, so the touch observer leaves that finger
// out of the free touches; and raises the one-shot flags of the camera and planet buttons.
// The control's pointer events call Pointer_Down and Pointer_Up; a mirrored key (pointer id
// -1) holds no finger and leaves the held one alone.

#include <cstdint>

#include "engine/core/component.h"

class Touch_Event_Listener_CS : public eng::Component {
public:
    int32_t fingerID = -1;  // the finger holding the control; -1 when none

    // Pointer down and up on the control (bound to its pointer events).
    void Pointer_Down();
    void Pointer_Up();

    // Presses of the camera button and the two planet-switch buttons.
    void CameraButtonDown();
    void SwitchPlanetPlusButtonDown();
    void SwitchPlanetMinusButtonDown();

    void start() override;
    void on_disable() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        d.op("Pointer_Down", &Touch_Event_Listener_CS::Pointer_Down);
        d.op("Pointer_Up", &Touch_Event_Listener_CS::Pointer_Up);
        d.op("CameraButtonDown", &Touch_Event_Listener_CS::CameraButtonDown);
        d.op("SwitchPlanetPlusButtonDown", &Touch_Event_Listener_CS::SwitchPlanetPlusButtonDown);
        d.op("SwitchPlanetMinusButtonDown", &Touch_Event_Listener_CS::SwitchPlanetMinusButtonDown);
    }
};
