/*
 * Changes the clock's scale and physics step; a refused value is logged and the old one stays.
 */
#include "engine/core/time.h"

#include <cmath>

#include "engine/core/log.h"

namespace eng {

void Time::set_time_scale(float scale) {
    if (!std::isfinite(scale) || scale < 0.0f) {
        log("time scale {} refused", scale);
        return;
    }
    timeScale_ = scale;
}

void Time::set_fixed_step(float seconds) {
    // NaN fails the comparison, so it is refused too.
    if (!(seconds >= kMinFixedStep && seconds <= kMaxFixedStep)) {
        log("fixed step {} refused", seconds);
        return;
    }
    fixedStep_ = seconds;
}

}  // namespace eng
