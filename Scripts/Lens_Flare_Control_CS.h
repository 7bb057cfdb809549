#pragma once
// Fades the sun's lens flare out while a planet stands between the sun and the camera, and
// back in when the view clears. Runs on real time, also while paused.

#include "engine/core/component.h"
#include "engine/render/components.h"

class Lens_Flare_Control_CS : public eng::Component {
public:
    void start() override;
    void update() override;

    template <class D>
    static void describe(D& d) {
        d.field("cameraTransform", &Lens_Flare_Control_CS::cameraTransform);
        d.field("lensFlare", &Lens_Flare_Control_CS::lensFlare);
    }

private:
    eng::Ref<eng::GameObject> cameraTransform;
    eng::Ref<eng::LensFlare> lensFlare;
    eng::GameObject* thisTransform = nullptr;
    float initialIntensity = 1.0f;
};
