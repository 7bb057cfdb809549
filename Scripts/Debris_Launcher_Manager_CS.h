#pragma once
// The launch controls of a stage: the launch button, the boost slider and the random-mode
// switch. A press checks the body limit and calls every launch site. A press refused at the
// limit plays the limit sound and shows on the HUD: the limit readout turns red and the launch
// button blinks for a moment (real time, so it shows while paused too).

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class Debris_Launcher_CS;

class Debris_Launcher_Manager_CS : public eng::Component {
public:
    void Launch_Button_Pressed();
    void Random_Button_Pressed(bool randomFlag);
    void Call_Launcher();

    void start() override;
    void on_disable() override;

    bool random_mode() const { return randomFlag; }

    template <class D>
    static void describe(D& d) {
        d.field("boostSlider", &Debris_Launcher_Manager_CS::boostSlider);
        d.field("sliderHandleImage", &Debris_Launcher_Manager_CS::sliderHandleImage);
        d.field("manualHandleSprite", &Debris_Launcher_Manager_CS::manualHandleSprite);
        d.field("randomHandleSprite", &Debris_Launcher_Manager_CS::randomHandleSprite);
        d.field("randomOnButtonObject", &Debris_Launcher_Manager_CS::randomOnButtonObject);
        d.field("randomOffButtonObject", &Debris_Launcher_Manager_CS::randomOffButtonObject);
        d.field("limitSound", &Debris_Launcher_Manager_CS::limitSound);
        d.field("launchSound", &Debris_Launcher_Manager_CS::launchSound);
        d.field("randomButtonSound", &Debris_Launcher_Manager_CS::randomButtonSound);
        d.field("limitText", &Debris_Launcher_Manager_CS::limitText);
        d.field("launchButtonImage", &Debris_Launcher_Manager_CS::launchButtonImage);
        d.op("Launch_Button_Pressed", &Debris_Launcher_Manager_CS::Launch_Button_Pressed);
        d.op("Random_Button_Pressed", &Debris_Launcher_Manager_CS::Random_Button_Pressed);
    }

    // How long a refused press shows, in real seconds, and the colours it shows in.
    static constexpr float kRefusalSeconds = 1.2f;
    static constexpr eng::Vec4 kRefusedTextColor{1.0f, 0.25f, 0.2f, 1.0f};
    static constexpr eng::Vec4 kRefusedButtonColor{0.3f, 0.3f, 0.33f, 0.9f};

private:
    void play(const eng::AudioClip* clip);
    eng::Routine Show_Refusal();
    void paint_refusal(float elapsed);  // the colours `elapsed` real seconds into a refusal
    void end_refusal();                 // puts the colours back

    eng::Ref<eng::Slider> boostSlider;
    eng::Ref<eng::Image> sliderHandleImage;
    const eng::Sprite* manualHandleSprite = nullptr;
    const eng::Sprite* randomHandleSprite = nullptr;
    eng::Ref<eng::GameObject> randomOnButtonObject;
    eng::Ref<eng::GameObject> randomOffButtonObject;
    const eng::AudioClip* limitSound = nullptr;
    const eng::AudioClip* launchSound = nullptr;
    const eng::AudioClip* randomButtonSound = nullptr;
    // Optional: what a refused press shows on (the limit readout, the launch button's image).
    eng::Ref<eng::Text> limitText;
    eng::Ref<eng::Image> launchButtonImage;

    std::vector<eng::Ref<Debris_Launcher_CS>> launcherScripts;
    bool randomFlag = false;
    eng::AudioSource* thisAudioSource = nullptr;
    // The colours the readout and the button had before the first refusal.
    bool refusalShowing = false;
    float refusalStarted = 0.0f;  // real time of the last refused press
    eng::Vec4 limitTextColor{1.0f};
    eng::Vec4 launchButtonColor{1.0f};
};
