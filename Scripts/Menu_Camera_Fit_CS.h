#pragma once
// Frames the stage models of the menu at every window shape: on a window narrower than the
// menu was laid out for (a phone held upright), the camera backs away from its pivot along its
// view until the stage's width shows between the previous and next buttons; on a wider window
// it stays where the scene placed it. Only the distance changes: the field of view, the pivot's
// glide and the tilt stay as they are.

#include "engine/core/component.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"

class Menu_Camera_Fit_CS : public eng::Component {
public:
    // Scene units either side of the pivot that must show between the buttons.
    float Frame_Half_Width = 36.0f;
    // The buttons the stage must show between (the previous and next stage buttons).
    eng::Ref<eng::RectTransform> leftControl;
    eng::Ref<eng::RectTransform> rightControl;

    void start() override;
    void late_update() override;

    // The camera's distance from its pivot that shows `halfWidth` either side of the pivot
    // within `freeHalfWidth` pixels either side of the screen's centre, for a vertical field of
    // view of `fov` degrees on a screen of `width` x `height` pixels; never nearer than `nearest`.
    static float Fit_Distance(float halfWidth, float freeHalfWidth, float fov, float width,
                              float height, float nearest);

    template <class D>
    static void describe(D& d) {
        d.field("Frame_Half_Width", &Menu_Camera_Fit_CS::Frame_Half_Width);
        d.field("leftControl", &Menu_Camera_Fit_CS::leftControl);
        d.field("rightControl", &Menu_Camera_Fit_CS::rightControl);
    }

private:
    eng::Ref<eng::Camera> thisCamera;
    float placedDistance = 0.0f;  // the scene's distance: the nearest the camera comes
};
