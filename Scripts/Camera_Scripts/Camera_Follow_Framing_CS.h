#pragma once
// Frames the craft view so the player sees where the craft is: while the camera rides with a
// craft, the camera turns on its own object (not the rig) so that the closest planet lies
// toward the bottom of the picture, and tilts its aim from the craft toward the planet just far
// enough that the planet's near edge comes into the picture, never so far that the craft leaves
// the inner part of it. The rig is untouched: the pivot, its turning, the player's drag, the
// distance and the field of view do what they always do. In the planet view the camera eases
// back to the orientation the scene gives it (looking straight at the pivot).

#include <vector>

#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/components.h"

class Camera_Follow_Framing_CS : public eng::Component {
public:
    // The farthest the aim leaves the craft, as a fraction of the picture's half height (so
    // the craft stays well inside the picture).
    float Craft_Fraction = 0.55f;
    // Where the planet's near edge is brought to, as a fraction of the half height below the
    // centre.
    float Limb_Fraction = 0.85f;
    // How fast the camera turns to its framing, per real second.
    float Turn_Rate = 4.0f;

    void start() override;
    void late_update() override;

    // The angle in degrees to turn the aim from the craft toward the planet: none while the
    // planet's near edge (the planet at `planetAngle` degrees from the craft, with an angular
    // radius of `planetRadius` degrees) is within `limb` degrees of the centre; else enough to
    // bring it there, but never more than `craft` degrees.
    static float Aim_Turn(float planetAngle, float planetRadius, float limb, float craft);

    template <class D>
    static void describe(D& d) {
        d.field("Craft_Fraction", &Camera_Follow_Framing_CS::Craft_Fraction);
        d.field("Limb_Fraction", &Camera_Follow_Framing_CS::Limb_Fraction);
        d.field("Turn_Rate", &Camera_Follow_Framing_CS::Turn_Rate);
    }

private:
    // The camera's local rotation that frames the craft and its planet now; false when the
    // camera does not ride with a craft (or there is nothing to frame).
    bool framing(eng::Quat& local) const;

    eng::Ref<eng::Camera> thisCamera;
    std::vector<eng::Ref<Planet_Gravity_CS>> planets;  // the stage's, found before the first frame
    eng::Quat sceneRotation = eng::identity_rotation();  // the local rotation the scene gives
};
