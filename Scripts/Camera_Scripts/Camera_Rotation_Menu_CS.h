#pragma once
// The menu's camera turn: a vertical drag tilts the view within +-90 degrees; the yaw stays as
// placed in the scene.

#include "Scripts/Camera_Scripts/Camera_Rotation_CS.h"

class Camera_Rotation_Menu_CS : public Camera_Rotation_CS {
public:
    template <class D>
    static void describe(D&) {}

protected:
    void Rotate() override;
};
