#include "Scripts/Time_Scale_Controller_CS.h"

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/core/world.h"

namespace {
// (index + step) wrapped into 0 .. n-1 by floor modulo; each part is wrapped first, so a
// bound step near the int limits cannot overflow.
int wrap(int value, int n) {
    const int r = value % n;
    return r < 0 ? r + n : r;
}
int wrap_step(int index, int step, int n) {
    return wrap(wrap(index, n) + wrap(step, n), n);
}
}  // namespace

void Time_Scale_Controller_CS::start() {
    Switch_Time_Scale(0);
}

void Time_Scale_Controller_CS::Switch_Time_Scale(int count) {
    const int n = static_cast<int>(General_Settings_CS::Time_Scale_Array.size());
    timeIndex = wrap_step(timeIndex, count, n);
    const float scale = General_Settings_CS::Time_Scale_Array[timeIndex];
    eng::Time& time = world().time();
    // While paused, time stays stopped; the new speed applies from the step on and from the
    // text, and resuming runs at 1.0 as every resume does.
    if (!Game_Controller_CS::Is_Paused)
        time.set_time_scale(scale);
    time.set_fixed_step(scale * kFullSpeedStep);
    if (eng::Text* text = timeText.get())
        text->text = "Time " + General_Settings_CS::Time_Scale_Text_Array[timeIndex];
}
