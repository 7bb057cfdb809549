#pragma once
// Turns a one-finger drag on free screen into the rotation's per-frame inputs. The drag starts
// the frame after its finger is first seen, ends when the count of free touches is not one,
// and a finger that jumps more than 1/15 of the screen width in a frame is dropped for that
// frame and taken up again from where it landed.

#include "engine/core/component.h"
#include "engine/core/math.h"

class Camera_Rotation_CS;

class Camera_Rotation_Input_CS : public eng::Component {
public:
    static constexpr float kDragScale = 0.15f;
    // The most a scaled drag may move in one frame, in screen widths.
    static constexpr float kMaxStep = 0.01f;

    void Prepare(Camera_Rotation_CS* rotationScript);
    void Get_Input();

    bool is_rotating() const { return isRotating; }

    template <class D>
    static void describe(D&) {}

private:
    eng::Ref<Camera_Rotation_CS> rotationScript;
    bool isRotating = false;
    eng::Vec2 previousPos{0.0f};
};
