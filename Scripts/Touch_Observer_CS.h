#pragma once
// The scene's touch observer: once a frame it collects the touches that no holdable control
// holds (the free touches). Only free touches turn and zoom the camera, so a finger that
// pressed a button never also drags the view, even after it slides off the button.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input_state.h"

class Touch_Event_Listener_CS;

class Touch_Observer_CS : public eng::Component {
public:
    // The scene's observer, set when it is created.
    static inline eng::Ref<Touch_Observer_CS> instance;

    // This frame's free touches, copied whole from the platform's touches. Rebuilt once a
    // frame: by the observer's own update, or by the first reader of the frame (free_touches),
    // so readers see this frame's touches whichever of them runs first.
    std::vector<eng::Touch> freeTouchList;
    // The registered listeners, in registration order.
    std::vector<eng::Ref<Touch_Event_Listener_CS>> listenerScripts;

    void Add_Listener_Script(Touch_Event_Listener_CS* listener);
    void Remove_Listener_Script(Touch_Event_Listener_CS* listener);
    // Appends the touch to the free list unless a listener holds its finger.
    void Get_Free_Touch(const eng::Touch& touch);

    // This frame's free touches (rebuilt first if this frame has not built them yet).
    const std::vector<eng::Touch>& free_touches();

    void awake() override;
    void update() override;
    void on_destroy() override;

private:
    void refresh();
    uint64_t builtFrame = UINT64_MAX;
};
