/*
 * Turns touch, key and wheel events into the state the game reads for one frame. begin_frame has
 * to run first: it clears the previous frame's edges, drops finished touches and replays waiting_
 * through the same touch methods that new events use. Those methods either change touches_ at once
 * or append to waiting_. Once a finger has an entry there, its later events queue behind it, so
 * they keep their order.
 */
#include "engine/core/input_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/log.h"

namespace eng {

namespace {
// A NaN position would compare unequal to itself in move_to and spoil deltaPosition.
bool usable(int finger, Vec2 position) {
    return finger != -1 && std::isfinite(position.x) && std::isfinite(position.y);
}
bool ended(const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
}
}  // namespace

void InputState::begin_frame() {
    std::memset(down_, 0, sizeof down_);
    std::memset(up_, 0, sizeof up_);
    scroll_ = 0.0f;
    // Must come before the phases are reset, which would turn finished touches back into live
    // ones, and before the replay, where a waiting Down needs its old touch gone.
    std::erase_if(touches_, ended);
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    // What had to wait for this frame happens now, in order; some of it may wait again.
    for (const TouchChange& c : std::exchange(waiting_, {})) {
        // The queue is swapped out first because these calls can append to waiting_ while the loop
        // runs.
        switch (c.kind) {
            case TouchChange::Kind::Down:
                touch_down(c.finger, c.position);
                break;
            case TouchChange::Kind::Move:
                touch_move(c.finger, c.position);
                break;
            case TouchChange::Kind::Up:
                touch_up(c.finger);
                break;
        }
    }
    // Comes after the replay so that touches just begun from the queue are canceled too; keys that
    // were held get their key_up edge.
    if (std::exchange(releaseAll_, false)) {
        cancel_touches();
        for (int code = 0; code < keys::Count; ++code)
            release_key(code);
    }
}

const Touch* InputState::find_touch(int finger) const {
    for (const Touch& t : touches_)
        if (t.fingerId == finger)
            return &t;
    return nullptr;
}

Touch* InputState::find(int finger) {
    return const_cast<Touch*>(std::as_const(*this).find_touch(finger));
}

bool InputState::waiting(int finger) const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [finger](const TouchChange& c) { return c.finger == finger; });
}

bool InputState::finger_in_use(int finger) const {
    return find_touch(finger) || waiting(finger);
}

void InputState::move_to(Touch& t, Vec2 position) {
    if (position == t.position)
        return;
    if (t.phase != TouchPhase::Began) {
        // Moves add up: from x 0 to 3 and then to 5 gives a delta of 5.
        t.deltaPosition += position - t.position;
        t.phase = TouchPhase::Moved;
    }
    t.position = position;
}

void InputState::touch_down(int finger, Vec2 position) {
    if (!usable(finger, position))
        return;
    // Checked before the touch itself, or this event would overtake queued ones. Down, up, down in
    // one frame gives Began now, Ended in the next frame and Began in the one after.
    if (waiting(finger)) {
        waiting_.push_back({TouchChange::Kind::Down, finger, position});
        return;
    }
    Touch* t = find(finger);
    if (!t) {
        // Ended touches still count here until begin_frame removes them.
        if (touches_.size() >= kMaxTouches) {
            if (!std::exchange(saidFull_, true))
                log("input: more than {} fingers down at once; the others are ignored",
                    kMaxTouches);
            return;
        }
        touches_.push_back({finger, position, Vec2(0.0f), TouchPhase::Began});
        return;
    }
    if (ended(*t)) {
        waiting_.push_back({TouchChange::Kind::Down, finger, position});
        return;
    }
    move_to(*t, position);
}

void InputState::touch_move(int finger, Vec2 position) {
    if (!usable(finger, position))
        return;
    if (waiting(finger)) {
        waiting_.push_back({TouchChange::Kind::Move, finger, position});
        return;
    }
    if (Touch* t = find(finger); t && !ended(*t))
        move_to(*t, position);
}

void InputState::touch_up(int finger) {
    if (waiting(finger)) {
        waiting_.push_back({TouchChange::Kind::Up, finger, Vec2(0.0f)});
        return;
    }
    Touch* t = find(finger);
    if (!t || ended(*t))
        return;
    if (t->phase == TouchPhase::Began)
        waiting_.push_back({TouchChange::Kind::Up, finger, Vec2(0.0f)});
    else
        t->phase = TouchPhase::Ended;
}

void InputState::cancel_touches() {
    for (Touch& t : touches_)
        if (t.phase != TouchPhase::Ended)
            t.phase = TouchPhase::Canceled;
    waiting_.clear();
}

void InputState::press_key(int code) {
    if (!in_range(code))
        return;
    // Repeated presses of a held key make no new edge.
    if (!held_[code])
        down_[code] = true;
    held_[code] = true;
}

void InputState::release_key(int code) {
    if (!in_range(code))
        return;
    // A key pressed and released within one frame keeps both edges, though held_ is false again.
    if (held_[code])
        up_[code] = true;
    held_[code] = false;
}

}  // namespace eng
