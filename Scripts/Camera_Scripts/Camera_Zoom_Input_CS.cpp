/*
 * Compares the finger distance with the one stored on the call before and writes the result and
 * the pinch flag straight into the component given to Prepare.
 */
#include "Scripts/Camera_Scripts/Camera_Zoom_Input_CS.h"

#include "Scripts/Camera_Scripts/Camera_Zoom_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "engine/core/world.h"

void Camera_Zoom_Input_CS::Prepare(Camera_Zoom_CS* script) {
    zoomScript = script;
}

void Camera_Zoom_Input_CS::Get_Input() {
    Camera_Zoom_CS* zoom = zoomScript.get();
    Touch_Observer_CS* observer = Touch_Observer_CS::instance.get();
    if (!zoom || !observer)
        return;
    const std::vector<eng::Touch>& touches = observer->free_touches();
    const size_t count = touches.size();
    if (!zoom->Is_Zooming) {
        if (count == 2) {
            zoom->Is_Zooming = true;
            // The first frame only stores the distance, so a pinch starts without a jump.
            previousDist = glm::distance(touches[0].position, touches[1].position);
        }
        zoom->Zoom_Input = 0.0f;
        return;
    }
    if (count != 2) {
        zoom->Is_Zooming = false;  // the last input stays for this frame
        return;
    }
    const float width = static_cast<float>(world().input().screen_width);
    if (!(width > 0.0f))
        return;
    const float d = glm::distance(touches[0].position, touches[1].position);
    // Fingers moving from 200 to 300 pixels apart on a 1000 pixel screen give 0.1 * -5 = -0.5.
    zoom->Zoom_Input = (d - previousDist) / width * kPinchScale;
    previousDist = d;
}
