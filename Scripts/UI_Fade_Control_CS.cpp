/*
 * Both fades are coroutines that take one step per frame and pass an alpha and a volume to show,
 * which writes them to the image and the mixer. The fade-in starts by itself with the component;
 * Fade_Out runs when a caller starts it.
 */
#include "Scripts/UI_Fade_Control_CS.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"

void UI_Fade_Control_CS::awake() {
    Instance = this;
}

void UI_Fade_Control_CS::start() {
    if (!Fade_Image)
        Fade_Image = game_object().get_component<eng::Image>();
    start_routine(Fade_In());
}

void UI_Fade_Control_CS::show(const eng::Vec4& color, float alpha, float volume) {
    // Image and mixer are each optional: without an image the sound still fades.
    if (eng::Image* image = Fade_Image.get())
        image->color = eng::Vec4(color.x, color.y, color.z, alpha);
    if (eng::Mixer* mixer = world().service<eng::Mixer>())
        mixer->set_master_volume(volume);
}

eng::Routine UI_Fade_Control_CS::Fade_In() {
    float counter = 0.0f;
    const eng::Image* image = Fade_Image.get();
    // The colour is read once; only its alpha changes during the fade.
    const eng::Vec4 color = image ? image->color : eng::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // The test reads `counter < Fade_Time` first, so a time of 0 never divides.
    while (counter < Fade_Time) {
        const float progress = counter / Fade_Time;
        // With Fade_Time 2 and counter 0.5, progress is 0.25: alpha 0.75, volume 0.25.
        show(color, 1.0f - progress, progress);
        counter += world().time().unscaled_delta();
        co_await eng::next_frame();
    }
    // The loop ends with progress still below 1 on its last pass, so the end state is set here.
    show(color, 0.0f, 1.0f);
}

eng::Routine UI_Fade_Control_CS::Fade_Out() {
    float counter = 0.0f;
    const eng::Image* image = Fade_Image.get();
    const eng::Vec4 color = image ? image->color : eng::Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    while (counter < Fade_Time) {
        const float progress = counter / Fade_Time;
        show(color, progress, 1.0f - progress);
        counter += world().time().unscaled_delta();
        co_await eng::next_frame();
    }
    // No closing step: the next scene's fade-in starts fully covered and silent.
}
