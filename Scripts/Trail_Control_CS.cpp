#include "Scripts/Trail_Control_CS.h"

#include "Scripts/General_Settings_CS.h"

void Trail_Control_CS::start() {
    remember_initial_time();
    Switch_Trail();
}

void Trail_Control_CS::remember_initial_time() {
    if (initialTimeKnown)
        return;
    if (eng::TrailRenderer* trail = thisTrailRenderer.get()) {
        initialTime = trail->time();
        initialTimeKnown = true;
    }
}

void Trail_Control_CS::Switch_Trail() {
    eng::TrailRenderer* trail = thisTrailRenderer.get();
    if (!trail)
        return;
    // Read the authored length before this call may set it to 0: otherwise a trail switched
    // off before its first frame would take 0 as its length and never show again.
    remember_initial_time();
    trail->set_time(General_Settings_CS::Current_Option_Data->Draw_Trail ? initialTime : 0.0f);
}
