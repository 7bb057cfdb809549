#pragma once
// The launch controls of a stage: the launch button, the boost slider and the random-mode
// switch. A press checks the body limit and calls every launch site.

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
        d.op("Launch_Button_Pressed", &Debris_Launcher_Manager_CS::Launch_Button_Pressed);
        d.op("Random_Button_Pressed", &Debris_Launcher_Manager_CS::Random_Button_Pressed);
    }

private:
    void play(const eng::AudioClip* clip);

    eng::Ref<eng::Slider> boostSlider;
    eng::Ref<eng::Image> sliderHandleImage;
    const eng::Sprite* manualHandleSprite = nullptr;
    const eng::Sprite* randomHandleSprite = nullptr;
    eng::Ref<eng::GameObject> randomOnButtonObject;
    eng::Ref<eng::GameObject> randomOffButtonObject;
    const eng::AudioClip* limitSound = nullptr;
    const eng::AudioClip* launchSound = nullptr;
    const eng::AudioClip* randomButtonSound = nullptr;

    std::vector<eng::Ref<Debris_Launcher_CS>> launcherScripts;
    bool randomFlag = false;
    eng::AudioSource* thisAudioSource = nullptr;
};
