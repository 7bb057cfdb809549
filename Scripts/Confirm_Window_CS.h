#pragma once
// A window that asks before the player leaves the stage. Open, it pauses the game and hides
// the canvases behind it; closed, it shows them again and the game runs on.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class Confirm_Window_CS : public eng::Component {
public:
    std::vector<eng::Ref<eng::Canvas>> disabledCanvases;  // hidden while the window is open
    const eng::AudioClip* openSound = nullptr;

    // true opens the window (and pauses), false closes it (and resumes).
    void Switch_Canvas(bool isOpened);

    bool is_open() const;

    void start() override;

    template <class D>
    static void describe(D& d) {
        d.field("disabledCanvases", &Confirm_Window_CS::disabledCanvases);
        d.field("openSound", &Confirm_Window_CS::openSound);
        d.op("Switch_Canvas", &Confirm_Window_CS::Switch_Canvas);
    }

private:
    eng::Ref<eng::Canvas> thisCanvas;
    eng::Ref<eng::AudioSource> thisAudioSource;
};
