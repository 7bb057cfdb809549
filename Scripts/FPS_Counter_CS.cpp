/*
 * Counts frames until at least half a second of real time has passed, then writes the rate, picks
 * its colour against the target and starts a new count.
 */
#include "Scripts/FPS_Counter_CS.h"

#include <fmt/format.h>

#include "engine/core/world.h"

void FPS_Counter_CS::start() {
    thisText = game_object().get_component<eng::Text>();
}

float FPS_Counter_CS::target_frame_rate() const {
    const eng::Application& app = world().app();
    if (app.targetFrameRate > 0)
        return static_cast<float>(app.targetFrameRate);
    // The display rate is a fraction: 60000 over 1001 gives about 59.94.
    if (app.refreshDenominator > 0 && app.refreshNumerator > 0)
        return static_cast<float>(app.refreshNumerator) /
               static_cast<float>(app.refreshDenominator);
    // With neither rate known, 60 also keeps the ratio from dividing by zero.
    return 60.0f;
}

void FPS_Counter_CS::update() {
    ++ignoredFramesCount;
    const float now = world().time().realtime_since_startup();
    deltaTime = now - previousTime;
    if (deltaTime < kRefreshSeconds)
        return;
    // Truncated, not rounded: 31 frames in 0.52 seconds show as 59.
    const int fps = static_cast<int>(static_cast<float>(ignoredFramesCount) / deltaTime);
    if (eng::Text* text = thisText.get()) {
        text->text = fmt::format(textFormat, fps);
        const float ratio = static_cast<float>(fps) / target_frame_rate();
        // With a target of 60, up to 40 is slow, 41 to 50 is fair and 51 upward is fast.
        text->color = ratio < 0.67f ? kSlowColor : ratio < 0.84f ? kFairColor : kFastColor;
    }
    ignoredFramesCount = 0;
    previousTime = now;
}
