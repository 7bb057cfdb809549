#pragma once
// On every trail behind a body or fragment: remembers the trail's authored length and shows or
// hides the trail as the player's trail option says.

#include "engine/core/component.h"
#include "engine/render/trail.h"

class Trail_Control_CS : public eng::Component {
public:
    // Applies the current trail option to this trail. Safe before the trail's first frame (the
    // options panel reaches trails on objects that are not active yet): the authored length
    // is taken from the trail the first time it is needed, before anything shortens it.
    void Switch_Trail();

    void start() override;

    template <class D>
    static void describe(D& d) {
        d.field("thisTrailRenderer", &Trail_Control_CS::thisTrailRenderer);
        d.op("Switch_Trail", &Trail_Control_CS::Switch_Trail);
    }

private:
    void remember_initial_time();

    eng::Ref<eng::TrailRenderer> thisTrailRenderer;
    float initialTime = 0.0f;
    bool initialTimeKnown = false;
};
