/*
 * Shows one canvas in exchange for a list of others and pauses the game with it; the canvas's own
 * enabled flag is the record of whether the window is open.
 */
#include "Scripts/Confirm_Window_CS.h"

#include "Scripts/Game_Controller_CS.h"

void Confirm_Window_CS::start() {
    thisCanvas = game_object().get_component<eng::Canvas>();
    thisAudioSource = game_object().get_component<eng::AudioSource>();
    if (eng::Canvas* canvas = thisCanvas.get())
        canvas->set_enabled(false);  // the window starts closed
}

bool Confirm_Window_CS::is_open() const {
    const eng::Canvas* canvas = thisCanvas.get();
    // Before start has found a canvas this reads as closed.
    return canvas && canvas->enabled();
}

void Confirm_Window_CS::Switch_Canvas(bool isOpened) {
    if (Game_Controller_CS* controller = Game_Controller_CS::Instance.get())
        controller->Pause(isOpened);
    if (eng::Canvas* canvas = thisCanvas.get())
        canvas->set_enabled(isOpened);
    for (const eng::Ref<eng::Canvas>& ref : disabledCanvases)
        if (eng::Canvas* canvas = ref.get())
            canvas->set_enabled(!isOpened);
    // Closing is silent; a missing source or clip just skips the sound.
    if (eng::AudioSource* source = thisAudioSource.get(); isOpened && source && openSound)
        source->play_one_shot(openSound);
}
