#include "Scripts/Menu_Camera_Fit_CS.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

float Menu_Camera_Fit_CS::Fit_Distance(float halfWidth, float freeHalfWidth, float fov, float width,
                                       float height, float nearest) {
    if (!(width > 0.0f && height > 0.0f && freeHalfWidth > 0.0f && fov > 0.0f && fov < 180.0f))
        return nearest;
    // Pixels either side of the centre per scene unit at distance 1.
    const float pixelsPerTangent = (height * 0.5f) / std::tan(fov * 0.5f * 0.017453292f);
    const float distance = halfWidth * pixelsPerTangent / freeHalfWidth;
    return std::isfinite(distance) ? std::max(nearest, distance) : nearest;
}

void Menu_Camera_Fit_CS::start() {
    thisCamera = game_object().get_component<eng::Camera>();
    placedDistance = game_object().local_position().x;
    late_update();
}

void Menu_Camera_Fit_CS::late_update() {
    const eng::Camera* camera = thisCamera.get();
    if (!camera)
        return;
    const eng::InputState& in = world().input();
    const float w = static_cast<float>(in.screen_width);
    const float h = static_cast<float>(in.screen_height);
    // The free band between the two buttons, as far from the centre as it reaches on its
    // narrower side (the pivot is at the centre of the picture).
    float freeHalf = w * 0.5f;
    eng::UiRect r;
    if (const eng::RectTransform* left = leftControl.get(); left && left->screen_rect(r))
        freeHalf = std::min(freeHalf, w * 0.5f - r.max.x);
    if (const eng::RectTransform* right = rightControl.get(); right && right->screen_rect(r))
        freeHalf = std::min(freeHalf, r.min.x - w * 0.5f);
    const float distance =
        Fit_Distance(Frame_Half_Width, freeHalf, camera->fieldOfView, w, h, placedDistance);
    eng::Vec3 p = game_object().local_position();
    if (p.x != distance) {
        p.x = distance;
        game_object().set_local_position(p);
    }
}
