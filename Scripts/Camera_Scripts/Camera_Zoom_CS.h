#pragma once
// The end of the camera rig: places the camera on its parent's local +X axis and sets its field
// of view. In body view the distance follows the selected satellite's height over its closest
// planet and a pinch narrows or widens the view; in planet view the view stays widest and a
// pinch moves the camera nearer or farther. Runs after every frame update, so the pinch of this
// frame's free touches and the pivot's change of view both count in the same frame.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {
class Camera;
}
class Camera_Zoom_Input_CS;

class Camera_Zoom_CS : public eng::Component {
public:
    // This frame's pinch: negative while the fingers spread (zoom in), positive while they close.
    float Zoom_Input = 0.0f;
    bool Is_Zooming = false;  // a two-finger pinch is being followed

    // The planet-view distance limits: the nearest for a midpoint, and the farthest.
    static constexpr float kMidpointNearest = 30.0f;
    static constexpr float kFarthest = 400.0f;
    static constexpr float distDamp = 0.1f;  // seconds
    static constexpr float fovDamp = 8.0f;   // frames

    // The view the pivot switched to: 0 body view, 1 planet view.
    void Switch_Type(int type);

    void start() override;
    void late_update() override;

    float target_distance() const { return targetDist; }
    float current_distance() const { return currentDist; }
    float target_fov() const { return targetFOV; }
    float current_fov() const { return currentFOV; }

    template <class D>
    static void describe(D& d) {
        d.field("maxFOV", &Camera_Zoom_CS::maxFOV);
        d.field("minDist", &Camera_Zoom_CS::minDist);
        d.field("maxDist", &Camera_Zoom_CS::maxDist);
    }

private:
    void Initialize();
    void Auto_Distance_Debris();
    void Manual_Zoom_Debris();
    void Manual_Distance_Planet();
    void Set_Distance();
    void Set_FOV();

    float maxFOV = 60.0f;
    float minDist = 10.0f;  // body view, at the surface
    float maxDist = 50.0f;  // body view, 100 units and more above it

    eng::Ref<eng::Camera> thisCamera;
    eng::GameObject* thisTransform = nullptr;
    int type = 0;
    float targetFOV = 60.0f;
    float currentFOV = 60.0f;
    float targetDist = 0.0f;
    float currentDist = 0.0f;
    eng::Ref<Camera_Zoom_Input_CS> inputScript;
    float currentDistVelocity = 0.0f;
    float currentFOVVelocity = 0.0f;
};
