#pragma once
// Says which craft is the selected one in the planet view, where it is a dot among many: its
// name beside the craft's marker (on the side toward the screen's centre) while the craft is on
// screen, and a small arrow at the edge of the screen pointing at it while it is off screen or
// behind the camera. The arrow keeps off the screen's controls: where one sits at the edge, the
// arrow moves in from the edge until it is clear.
// In the craft view (the camera rides with it) neither shows: the HUD names the craft.
//
// It works out the craft's screen point itself, as the marker does, so it never lags the marker
// by a frame whichever of the two runs first.

#include <vector>

#include "engine/core/component.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"

class UI_Selected_Craft_Pointer_CS : public eng::Component {
public:
    eng::Ref<eng::Text> nameText;
    eng::Ref<eng::RectTransform> nameTransform;
    eng::Ref<eng::Image> arrowImage;
    eng::Ref<eng::RectTransform> arrowTransform;
    // The camera that renders the scene; none: the world's main camera.
    eng::Ref<eng::Camera> mainCamera;
    // Canvas units: the arrow's distance from the screen's edges, and the name's from the
    // craft.
    float edgeMargin = 36.0f;
    float nameOffset = 30.0f;

    void start() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("nameText", &UI_Selected_Craft_Pointer_CS::nameText);
        d.field("nameTransform", &UI_Selected_Craft_Pointer_CS::nameTransform);
        d.field("arrowImage", &UI_Selected_Craft_Pointer_CS::arrowImage);
        d.field("arrowTransform", &UI_Selected_Craft_Pointer_CS::arrowTransform);
        d.field("mainCamera", &UI_Selected_Craft_Pointer_CS::mainCamera);
        d.field("edgeMargin", &UI_Selected_Craft_Pointer_CS::edgeMargin);
        d.field("nameOffset", &UI_Selected_Craft_Pointer_CS::nameOffset);
    }

    // Where the edge arrow goes for a craft at screen point `p` (pixels; z < 0 behind the
    // camera) on a screen of `size` pixels, `margin` pixels in from the edges: the point on
    // that inset rectangle in the craft's direction from the centre, and that direction (unit
    // length). False when the craft is on the screen (in front of the camera and inside it).
    static bool Edge_Point(eng::Vec3 p, eng::Vec2 size, float margin, eng::Vec2& at,
                           eng::Vec2& direction);

    // Moves an arrow of half size `half` (pixels) at `at` from the edge toward the screen's
    // centre, against `direction`, until it covers none of `controls`.
    static eng::Vec2 Clear_Of(eng::Vec2 at, eng::Vec2 direction, eng::Vec2 half,
                              const std::vector<eng::UiRect>& controls);

private:
    void hide();
    float pixels_per_unit() const;

    std::vector<eng::Ref<eng::Selectable>> controls;  // the screen's controls, found at start
    std::vector<eng::UiRect> controlRects;            // where they are this frame (reused)
};
