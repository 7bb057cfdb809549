#pragma once
// A marker over the selected satellite on screen, shown in the planet view (where the craft
// is a dot somewhere in the picture) while the craft is in front of the camera.

#include "engine/core/component.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"

class UI_Debris_Marker_CS : public eng::Component {
public:
    eng::Ref<eng::Image> markerImage;
    eng::Ref<eng::RectTransform> makerTransform;
    // The camera that renders the scene; when the scene names none, the world's main camera
    // (so the marker follows whichever camera the rig ends in).
    eng::Ref<eng::Camera> mainCamera;

    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("markerImage", &UI_Debris_Marker_CS::markerImage);
        d.field("makerTransform", &UI_Debris_Marker_CS::makerTransform);
        d.field("mainCamera", &UI_Debris_Marker_CS::mainCamera);
    }

private:
    // True while the camera looks at the selected planet rather than riding with a craft.
    bool in_planet_view() const;
    // The marker's screen point (pixels, z the depth in front of the camera); false without a
    // selected craft or a camera.
    bool selected_screen_point(eng::Vec3& out) const;
};
