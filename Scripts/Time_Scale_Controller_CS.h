#pragma once
// The simulation-speed switch: steps through the speeds of General_Settings_CS (x 1.0, x 0.75,
// x 0.5) and sets the engine's time scale and physics step with each, so a slowed game keeps
// the same number of physics steps per real second.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class Time_Scale_Controller_CS : public eng::Component {
public:
    eng::Ref<eng::Text> timeText;

    // The physics step at full speed, in scaled seconds (60 steps a second).
    static constexpr float kFullSpeedStep = 0.016666668f;

    // Moves the speed count places along the choices, with wrap-around (the button passes +1).
    void Switch_Time_Scale(int count);

    int time_index() const { return timeIndex; }

    void start() override;

    template <class D>
    static void describe(D& d) {
        d.field("timeText", &Time_Scale_Controller_CS::timeText);
        d.op("Switch_Time_Scale", &Time_Scale_Controller_CS::Switch_Time_Scale);
    }

private:
    int32_t timeIndex = 0;
};
