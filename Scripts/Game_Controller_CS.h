#pragma once
// One per stage: owns the pause flag, switches the engine's own gravity off so only the
// planets pull, quits on Escape, and offers cursor and reload operations to the controls.

#include "engine/core/component.h"

class Game_Controller_CS : public eng::Component {
public:
    static inline eng::Ref<Game_Controller_CS> Instance;
    static inline bool Is_Paused = false;

    // true: time stops and every simulated component rests; false: time runs at 1.0.
    void Pause(bool isPaused);
    void Quit();
    void Switch_Cursor();
    void Reload_Scene();

    void awake() override;
    void start() override;
    void update() override;

    template <class D>
    static void describe(D& d) {
        d.op("Pause", &Game_Controller_CS::Pause);
        d.op("Quit", &Game_Controller_CS::Quit);
        d.op("Switch_Cursor", &Game_Controller_CS::Switch_Cursor);
        d.op("Reload_Scene", &Game_Controller_CS::Reload_Scene);
    }
};
