#pragma once
// Takes the stage back in time: the HUD's rewind button (or its key, also while the game is
// paused) plays the stage again up to Rewind_Seconds of simulation time ago, or to its start
// when it has not run that long, and play goes on from there. The engine keeps the stage's
// start, its snapshots and its input for this from the moment the stage loads; what goes back
// with the stage and what never does is listed in Game_Statics.h.
//
// While the stage is being left for another scene (its opening has begun) a rewind is refused:
// the opening completes, and nothing is left half faded.

#include "engine/core/component.h"

class Rewind_Control_CS : public eng::Component {
public:
    float Rewind_Seconds = 10.0f;
    int rewindKeyCode = 114;  // R

    // Bound to the button's click.
    void Rewind();

    void awake() override;
    void update() override;

    // Whether the world's stage is being played again (a rewind's replay). What acts beyond the
    // stage (a screenshot, a saved file, a link, quitting, opening a scene) acts only when the
    // player asks for it, never again in a replay.
    static bool Replaying(const eng::World& world);

    template <class D>
    static void describe(D& d) {
        d.field("Rewind_Seconds", &Rewind_Control_CS::Rewind_Seconds);
        d.field("rewindKeyCode", &Rewind_Control_CS::rewindKeyCode);
        d.op("Rewind", &Rewind_Control_CS::Rewind);
    }
};
