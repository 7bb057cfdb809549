#include "Scripts/Trail_Control_CS.h"

#include "Scripts/General_Settings_CS.h"

void Trail_Control_CS::start() {
    if (eng::TrailRenderer* trail = thisTrailRenderer.get())
        initialTime = trail->time();
    Switch_Trail();
}

void Trail_Control_CS::Switch_Trail() {
    eng::TrailRenderer* trail = thisTrailRenderer.get();
    if (!trail)
        return;
    trail->set_time(General_Settings_CS::Current_Option_Data->Draw_Trail ? initialTime : 0.0f);
}
