#include "Scripts/Touch_Event_Listener_CS.h"

#include "Scripts/General_Settings_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"

void Touch_Event_Listener_CS::start() {
    fingerID = -1;
    if (Touch_Observer_CS* observer = Touch_Observer_CS::instance.get())
        observer->Add_Listener_Script(this);
    else
        eng::log(
            "{}: no touch observer in the scene; this control's finger may also move the "
            "camera",
            game_object().path());
}

void Touch_Event_Listener_CS::on_disable() {
    // A control hidden while it is held lets its finger go.
    fingerID = -1;
}

void Touch_Event_Listener_CS::on_destroy() {
    if (Touch_Observer_CS* observer = Touch_Observer_CS::instance.get())
        observer->Remove_Listener_Script(this);
}

// A mirrored key presses the control with pointer id -1: it holds no finger, and must leave
// alone the finger that holds the control, or that finger would turn the view.
void Touch_Event_Listener_CS::Pointer_Down() {
    if (const int id = eng::current_pointer_id(); id >= 0)
        fingerID = id;
}

void Touch_Event_Listener_CS::Pointer_Up() {
    if (eng::current_pointer_id() >= 0)
        fingerID = -1;
}

void Touch_Event_Listener_CS::CameraButtonDown() {
    General_Settings_CS::IsCameraButtonPressing = true;
}

void Touch_Event_Listener_CS::SwitchPlanetPlusButtonDown() {
    General_Settings_CS::IsSwitchPlanetPlusButtonPressing = true;
}

void Touch_Event_Listener_CS::SwitchPlanetMinusButtonDown() {
    General_Settings_CS::IsSwitchPlanetMinusButtonPressing = true;
}
