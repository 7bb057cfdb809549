#pragma once
// The top of the camera rig: decides what the camera looks at. In body view (0) it sits on the
// selected satellite, set every frame after the physics has moved it, and turns its forward
// axis toward the closest planet; in planet view (1) it glides to the selected planet and
// turns its forward axis straight down. The camera button toggles the view, after the pause
// if it was pressed during one; each change is passed on to the zoom.

#include "engine/core/component.h"
#include "engine/core/math.h"

class Camera_Zoom_CS;
class Debris_ID_CS;

class Camera_Pivot_CS : public eng::Component {
public:
    // The live pivot, set when it is created.
    static inline eng::Ref<Camera_Pivot_CS> Instance;

    int Current_Type = 0;  // 0 body view, 1 planet view

    void awake() override;
    void start() override;
    void fixed_update() override;
    void late_update() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        d.field("zoomScript", &Camera_Pivot_CS::zoomScript);
    }

private:
    void Switch_Type();
    void Planet_View_Step(float step);
    void Body_View_Step(const Debris_ID_CS& selected, float step);
    // The selected satellite while it and its body exist, else none.
    static Debris_ID_CS* selected_satellite();

    eng::Ref<Camera_Zoom_CS> zoomScript;
    eng::GameObject* thisTransform = nullptr;
    eng::Vec3 posVelocity{0.0f};  // never reset, also not when the view changes
};
