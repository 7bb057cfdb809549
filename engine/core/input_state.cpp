#include "engine/core/input_state.h"

#include <algorithm>
#include <cstring>

namespace eng {

void InputState::begin_frame() {
    std::memset(down_, 0, sizeof down_);
    std::memset(up_, 0, sizeof up_);
    scroll_ = 0.0f;
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
}

void InputState::press_key(int code) {
    if (!in_range(code))
        return;
    if (!held_[code])
        down_[code] = true;
    held_[code] = true;
}

void InputState::release_key(int code) {
    if (!in_range(code))
        return;
    if (held_[code])
        up_[code] = true;
    held_[code] = false;
}

}  // namespace eng
