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
        // A press during the blink starts it again, from the colours before it.
        stop_routines();
        end_refusal();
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
    eng::Text* text = limitText.get();
    eng::Image* button = launchButtonImage.get();
    if (text)
        limitTextColor = text->color;
    if (button)
        launchButtonColor = button->color;
    refusalShowing = true;
    if (text)
        text->color = kRefusedTextColor;
    constexpr int kBlinks = 3;
    constexpr float kHalf = 0.1f;
    for (int i = 0; i < kBlinks; ++i) {
        if (eng::Image* b = launchButtonImage.get())
            b->color = kRefusedButtonColor;
        co_await eng::wait_real_seconds(kHalf);
        if (eng::Image* b = launchButtonImage.get())
            b->color = launchButtonColor;
        co_await eng::wait_real_seconds(kHalf);
    }
    co_await eng::wait_real_seconds(kRefusalSeconds - 2.0f * kHalf * kBlinks);
    end_refusal();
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
