#include "Scripts/Debris_Launcher_Manager_CS.h"

#include "Scripts/Debris_Launcher_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

void Debris_Launcher_Manager_CS::start() {
    thisAudioSource = game_object().get_component<eng::AudioSource>();
    launcherScripts.clear();
    for (Debris_Launcher_CS* launcher : world().find_components<Debris_Launcher_CS>())
        launcherScripts.emplace_back(launcher);
    Random_Button_Pressed(true);  // every stage starts in random mode
}

void Debris_Launcher_Manager_CS::play(const eng::AudioClip* clip) {
    if (clip && thisAudioSource)
        thisAudioSource->play_one_shot(clip);
}

void Debris_Launcher_Manager_CS::Launch_Button_Pressed() {
    Call_Launcher();
}

void Debris_Launcher_Manager_CS::Call_Launcher() {
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    // At exactly the limit a launch is still allowed.
    if (registry && registry->Debris_Count() > General_Settings_CS::Debris_Limit()) {
        play(limitSound);
        // A press during the blink starts it again. The running blink goes on from the new
        // moment, so a press costs the same however many came before it in the frame.
        refusalStarted = world().time().unscaled_time();
        if (refusalShowing)
            paint_refusal(0.0f);
        else
            start_routine(Show_Refusal());
        return;
    }
    play(launchSound);
    eng::Slider* slider = boostSlider.get();
    if (randomFlag && slider)
        slider->set_value(world().random().range(0.0f, 1.0f));
    const float rate = slider ? slider->value : 0.0f;
    for (const eng::Ref<Debris_Launcher_CS>& launcher : launcherScripts)
        if (Debris_Launcher_CS* l = launcher.get())
            l->Launch(rate);
}

void Debris_Launcher_Manager_CS::Random_Button_Pressed(bool flag) {
    randomFlag = flag;
    if (eng::GameObject* on = randomOnButtonObject.get())
        on->set_active(flag);
    if (eng::GameObject* off = randomOffButtonObject.get())
        off->set_active(!flag);
    if (eng::Image* handle = sliderHandleImage.get())
        handle->sprite = flag ? randomHandleSprite : manualHandleSprite;
    play(randomButtonSound);
}

void Debris_Launcher_Manager_CS::on_disable() {
    end_refusal();  // its routine stops with it; the HUD keeps its own colours
}

eng::Routine Debris_Launcher_Manager_CS::Show_Refusal() {
    if (eng::Text* text = limitText.get())
        limitTextColor = text->color;
    if (eng::Image* button = launchButtonImage.get())
        launchButtonColor = button->color;
    refusalShowing = true;
    for (;;) {
        const float elapsed = world().time().unscaled_time() - refusalStarted;
        if (elapsed >= kRefusalSeconds)
            break;
        paint_refusal(elapsed);
        co_await eng::next_frame();
    }
    end_refusal();
}

void Debris_Launcher_Manager_CS::paint_refusal(float elapsed) {
    // The readout stays red; the button blinks three times, a tenth of a second each way.
    constexpr int kBlinks = 3;
    constexpr float kHalf = 0.1f;
    if (eng::Text* text = limitText.get())
        text->color = kRefusedTextColor;
    const bool dark =
        elapsed < 2.0f * kHalf * kBlinks && static_cast<int>(elapsed / kHalf) % 2 == 0;
    if (eng::Image* button = launchButtonImage.get())
        button->color = dark ? kRefusedButtonColor : launchButtonColor;
}

void Debris_Launcher_Manager_CS::end_refusal() {
    if (!refusalShowing)
        return;
    refusalShowing = false;
    if (eng::Text* text = limitText.get())
        text->color = limitTextColor;
    if (eng::Image* button = launchButtonImage.get())
        button->color = launchButtonColor;
}
