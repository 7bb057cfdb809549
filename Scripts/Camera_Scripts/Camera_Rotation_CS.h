#pragma once
// The middle of the camera rig: turns the camera around the pivot. A one-finger drag on free
// screen (read by Camera_Rotation_Input_CS on the same object) moves the yaw target (local y,
// unbounded) and the pitch target (local z, within +-90 degrees); every physics step the
// angles ease toward their targets. Camera_Rotation_Menu_CS only tilts.

#include "engine/core/component.h"
#include "engine/core/math.h"

class Camera_Rotation_Input_CS;

class Camera_Rotation_CS : public eng::Component {
public:
    // This frame's drag, in screen widths (scaled by the frame rate), written by the input.
    float Horizontal_Input = 0.0f;
    float Vertical_Input = 0.0f;

    // Degrees of turn per screen width of input.
    static constexpr float kTurnPerInput = 3000.0f;
    static constexpr float kSmoothTime = 0.05f;  // simulation seconds
    static constexpr float kPitchLimit = 90.0f;

    void start() override;
    void update() override;
    void fixed_update() override;

    // The angles the rig eases toward: x as placed, y the yaw target, z the pitch target.
    const eng::Vec3& target_angles() const { return targetAngles; }

    template <class D>
    static void describe(D&) {}

protected:
    // One physics step of turning toward the targets.
    virtual void Rotate();
    // One angular smooth-damp step of the pitch (z) toward its target.
    void Ease_Pitch(float step);

    eng::GameObject* thisTransform = nullptr;
    eng::Vec3 targetAngles{0.0f};
    eng::Vec3 currentAngles{0.0f};
    eng::Ref<Camera_Rotation_Input_CS> inputScript;
    eng::Vec3 rotationVelocity{0.0f};  // y and z smoothing states; x unused
};
