#pragma once
// Turns a two-finger pinch on free screen into the zoom's per-frame input: the change of the
// fingers' distance in screen widths, times -5. The pinch starts when exactly two free touches
// are seen and ends when the count is not two; three fingers do nothing.

#include "engine/core/component.h"

class Camera_Zoom_CS;

class Camera_Zoom_Input_CS : public eng::Component {
public:
    static constexpr float kPinchScale = -5.0f;

    void Prepare(Camera_Zoom_CS* zoomScript);
    void Get_Input();

    template <class D>
    static void describe(D&) {}

private:
    eng::Ref<Camera_Zoom_CS> zoomScript;
    float previousDist = 0.0f;  // pixels between the two fingers last frame
};
