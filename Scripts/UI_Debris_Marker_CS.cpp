/*
 * Every late update decides afresh whether the marker shows, and moves it only when it does. The
 * view is tested first, then the selected craft's body is projected through a camera, then its
 * depth is checked. Nothing is kept between frames, so a changed selection or view takes effect at
 * the next late update.
 */
#include "Scripts/UI_Debris_Marker_CS.h"

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"

bool UI_Debris_Marker_CS::in_planet_view() const {
    if (const Camera_Pivot_CS* pivot = Camera_Pivot_CS::Instance.get())
        return pivot->Current_Type == 1;
    // No pivot: a fixed camera over the stage, which is a planet view.
    return true;
}

bool UI_Debris_Marker_CS::selected_screen_point(eng::Vec3& out) const {
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    const Debris_ID_CS* selected = registry ? registry->Selected_Debris_ID_Script.get() : nullptr;
    const eng::GameObject* body = selected ? selected->Body_Transform.get() : nullptr;
    const eng::Camera* camera = mainCamera.get();
    if (!camera)
        camera = eng::Camera::main(world());
    // out stays unwritten here, so callers may read it only after a true result.
    if (!body || !camera)
        return false;
    out = camera->world_to_screen_point(body->position());
    return true;
}

void UI_Debris_Marker_CS::late_update() {
    eng::Image* image = markerImage.get();
    if (!image)
        return;
    eng::Vec3 point;
    // The order matters: point holds no usable depth until selected_screen_point has succeeded.
    const bool shown = in_planet_view() && selected_screen_point(point) && point.z > 0.0f;
    image->set_enabled(shown);
    if (shown)
        if (eng::RectTransform* marker = makerTransform.get())
            marker->set_screen_position(eng::Vec2(point.x, point.y));
}
