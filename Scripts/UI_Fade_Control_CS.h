#pragma once
// The scene's fader: an image laid over the view whose transparency it animates while it ramps
// the master volume, so picture and sound fade together. The scene opens behind a fade-in; the
// scene opener runs the fade-out when the player leaves. Both fades count real (unscaled)
// seconds, so they also run while the game is stopped.
//
// Fade-in: every frame, for Fade_Time real seconds, alpha = 1 - t / Fade_Time and volume
// = t / Fade_Time; then alpha 0 and volume 1. Fade-out: alpha = t / Fade_Time and volume
// = 1 - t / Fade_Time while t < Fade_Time, with no closing step, so the last frame is nearly
// (never quite) opaque and silent. A Fade_Time of 0 or less uncovers at once and fades out
// nothing.

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Fade_Control_CS : public eng::Component {
public:
    // The fader of the current scene; set when it is created.
    static inline eng::Ref<UI_Fade_Control_CS> Instance;

    eng::Ref<eng::Image> Fade_Image;  // unset: the image on the fader's own object
    float Fade_Time = 1.0f;           // real seconds of each fade

    eng::Routine Fade_In();
    eng::Routine Fade_Out();

    void awake() override;
    void start() override;

    template <class D>
    static void describe(D& d) {
        d.field("Fade_Image", &UI_Fade_Control_CS::Fade_Image);
        d.field("Fade_Time", &UI_Fade_Control_CS::Fade_Time);
    }

private:
    // Sets the image's alpha on a copy of its colour and the master listener volume.
    void show(const eng::Vec4& color, float alpha, float volume);
};
