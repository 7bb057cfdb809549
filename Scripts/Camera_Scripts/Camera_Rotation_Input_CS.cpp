#include "Scripts/Camera_Scripts/Camera_Rotation_Input_CS.h"

#include "Scripts/Camera_Scripts/Camera_Rotation_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "engine/core/world.h"

namespace {

// Frames per second the game paces to, over 60: the drag per frame is scaled by it so a
// finger turns the view alike at every frame rate.
float frame_rate_factor(const eng::Application& app) {
    if (app.targetFrameRate > 0)
        return static_cast<float>(app.targetFrameRate) / 60.0f;
    if (app.refreshNumerator > 0 && app.refreshDenominator > 0)
        return static_cast<float>(app.refreshNumerator) /
               static_cast<float>(app.refreshDenominator) / 60.0f;
    return 1.0f;
}

}  // namespace

void Camera_Rotation_Input_CS::Prepare(Camera_Rotation_CS* script) {
    rotationScript = script;
}

void Camera_Rotation_Input_CS::Get_Input() {
    Camera_Rotation_CS* rotation = rotationScript.get();
    Touch_Observer_CS* observer = Touch_Observer_CS::instance.get();
    if (!rotation || !observer)
        return;
    const std::vector<eng::Touch>& touches = observer->free_touches();
    const size_t count = touches.size();
    if (!isRotating) {
        if (count == 1) {
            isRotating = true;
            previousPos = touches[0].position;
        }
        rotation->Horizontal_Input = 0.0f;
        rotation->Vertical_Input = 0.0f;
        return;
    }
    if (count != 1) {
        isRotating = false;  // the last inputs stay for this frame
        return;
    }
    const float width = static_cast<float>(world().input().screen_width);
    if (!(width > 0.0f))
        return;
    const eng::Vec2 p = touches[0].position;
    const eng::Vec2 d = (p - previousPos) * kDragScale;
    if (glm::length(d) > kMaxStep * width) {
        isRotating = false;  // a jump: dropped for this frame, the last inputs stay
        return;
    }
    const float factor = frame_rate_factor(world().app());
    rotation->Horizontal_Input = d.x / width * factor;
    rotation->Vertical_Input = d.y / width * factor;
    previousPos = p;
}
