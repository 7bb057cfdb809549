#pragma once
// The frame-rate read-out: twice a second or less often, the frames shown since the last
// refresh over the real time they took, coloured by how close it comes to the target rate.
// Real time, so it keeps counting while the game is paused.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class FPS_Counter_CS : public eng::Component {
public:
    static constexpr const char* textFormat = "{0} FPS";
    // Real seconds a refresh waits for at least.
    static constexpr float kRefreshSeconds = 0.5f;
    static constexpr eng::Vec4 kSlowColor{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr eng::Vec4 kFairColor{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    static constexpr eng::Vec4 kFastColor{1.0f, 1.0f, 1.0f, 1.0f};

    void start() override;
    void update() override;

    template <class D>
    static void describe(D&) {}

private:
    // Frames per second the engine aims at: its target rate, or the display's when it has none.
    float target_frame_rate() const;

    eng::Ref<eng::Text> thisText;
    int32_t ignoredFramesCount = 0;
    float previousTime = 0.0f;
    float deltaTime = 0.0f;
};
