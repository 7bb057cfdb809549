#pragma once
// The sun light: fixed in the world so planets show a lit and a dark side, or riding with the
// camera so every visible face is lit (the planet-shade option).

#include "engine/core/component.h"
#include "engine/core/game_object.h"

class Light_Control_CS : public eng::Component {
public:
    static inline eng::Ref<Light_Control_CS> Instance;

    // true: back to the world origin with the angles it had when created; false: ride with
    // the camera.
    void Switch_Light(bool shade);

    void awake() override;

    template <class D>
    static void describe(D& d) {
        d.field("cameraTransform", &Light_Control_CS::cameraTransform);
        d.op("Switch_Light", &Light_Control_CS::Switch_Light);
    }

private:
    eng::Ref<eng::GameObject> cameraTransform;
    eng::GameObject* thisTransform = nullptr;
    eng::Vec3 initialAngles{0.0f};
};
