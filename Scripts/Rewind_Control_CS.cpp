#include "Scripts/Rewind_Control_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Scene_Open_CS.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/runtime/stage_history.h"

void Rewind_Control_CS::awake() {
    // From the stage's first frame on, so that any moment of it can be played again.
    if (auto* history = world().service<eng::StageHistory>())
        history->keep_input();
}

void Rewind_Control_CS::update() {
    // The key works while the game is paused too, when the HUD is hidden behind the menu.
    if (world().input().key_down(rewindKeyCode))
        Rewind();
}

void Rewind_Control_CS::Rewind() {
    eng::StageHistory* history = world().service<eng::StageHistory>();
    if (!history || history->replay_requested())
        return;  // twice in one frame is once
    for (const Scene_Open_CS* opener : world().find_components<Scene_Open_CS>(true))
        if (opener->Opening()) {
            eng::log("rewind: refused, the stage is being left");
            return;
        }
    const double seconds = std::isfinite(Rewind_Seconds) ? std::max(0.0f, Rewind_Seconds) : 0.0;
    // Now is the end of the frame in play (its clocks have advanced already).
    const double now = static_cast<double>(world().time().time());
    history->replay_to(history->frame_at_time(now - seconds));
}

bool Rewind_Control_CS::Replaying(const eng::World& world) {
    const eng::StageHistory* history = world.service<eng::StageHistory>();
    return history && history->replaying();
}
