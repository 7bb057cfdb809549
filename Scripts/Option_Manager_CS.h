#pragma once
// The options panel: nine settings the player changes while a scene runs (render scale, frame
// rate, bloom, trails, planet shading, music, sound, pieces, the event log). Every change goes
// into General_Settings_CS::Current_Option_Data at once and is applied at once; when the scene
// starts, the panel shows the stored values on its toggles and applies them all. Open, it
// pauses the game and hides the other screen layers; a second page shows the licence texts.
//
// Toggle handlers do nothing until the set-up before the first frame has finished (isReady),
// so the toggles the set-up itself switches change nothing.

#include <vector>

#include "Scripts/Option_Data.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/render/components.h"
#include "engine/render/render_registry.h"
#include "engine/render/render_settings.h"
#include "engine/ui/widgets.h"

class Option_Manager_CS : public eng::Component {
public:
    eng::Ref<eng::GameObject> optionObject;               // the page of option toggles
    eng::Ref<eng::GameObject> licenseObject;              // the page of licence texts; may be none
    std::vector<eng::Ref<eng::Canvas>> disabledCanvases;  // hidden while the panel is open
    // Parents of the two toggle groups: the order of the toggles below gives their index.
    eng::Ref<eng::GameObject> renderingTogglesParent;
    eng::Ref<eng::GameObject> targetFpsTogglesParent;
    eng::Ref<eng::Toggle> bloomToggle;
    eng::Ref<eng::Toggle> trailToggle;
    eng::Ref<eng::Toggle> shadeToggle;
    eng::Ref<eng::Toggle> bgmToggle;
    eng::Ref<eng::Toggle> soundToggle;
    eng::Ref<eng::Toggle> debrisToggle;
    eng::Ref<eng::Toggle> logToggle;
    eng::RenderSettings* pipelineAsset = nullptr;  // its render scale is set
    eng::Mixer* audioMixer = nullptr;              // with the groups "BGM" and "Sound"
    eng::Ref<eng::PostVolume> postEffectVolume;    // holds the bloom
    eng::Ref<eng::GameObject> logObject;           // the event log panel
    const eng::AudioClip* openSound = nullptr;
    const eng::AudioClip* licenseSound = nullptr;

    // Render scale by Rendering_Index (any other index: full scale).
    static constexpr float kRenderScales[3] = {1.0f, 0.75f, 0.5f};
    // Mixer volumes of a channel that is on and off.
    static constexpr float kOnDecibels = 0.0f;
    static constexpr float kOffDecibels = -80.0f;

    // true opens the panel (and pauses), false closes it (and resumes).
    void Switch_Option_Canvas(bool isOpened);
    // true shows the licence page in place of the options, false the options again.
    void Switch_License_Object(bool isOpened);

    // Toggle handlers: each called by its toggle's change event with that toggle.
    void Rendering(eng::Toggle* toggle);
    void Target_FPS(eng::Toggle* toggle);
    void Bloom(eng::Toggle* toggle);
    void Trail(eng::Toggle* toggle);
    void Shade(eng::Toggle* toggle);
    void BGM(eng::Toggle* toggle);
    void Sound(eng::Toggle* toggle);
    void Debris(eng::Toggle* toggle);
    void Log(eng::Toggle* toggle);

    // Apply one option from Current_Option_Data.
    void Update_Rendering();
    void Update_Target_FPS();
    void Update_Bloom();
    void Update_Trail();
    void Update_Shade();
    void Update_BGM();
    void Update_Sound();
    void Update_Log();

    // The options in the record differ from `shown`, the ones the panel and the stage show:
    // every option that differs is shown on its toggle and applied (a rewind landing with the
    // player's options of now on a stage that had others).
    void Apply_Changed_Options(const Option_Data& shown);

    void start() override;

    bool is_ready() const { return isReady; }
    bool is_open() const;

    template <class D>
    static void describe(D& d) {
        d.field("optionObject", &Option_Manager_CS::optionObject);
        d.field("licenseObject", &Option_Manager_CS::licenseObject);
        d.field("disabledCanvases", &Option_Manager_CS::disabledCanvases);
        d.field("renderingTogglesParent", &Option_Manager_CS::renderingTogglesParent);
        d.field("targetFpsTogglesParent", &Option_Manager_CS::targetFpsTogglesParent);
        d.field("bloomToggle", &Option_Manager_CS::bloomToggle);
        d.field("trailToggle", &Option_Manager_CS::trailToggle);
        d.field("shadeToggle", &Option_Manager_CS::shadeToggle);
        d.field("bgmToggle", &Option_Manager_CS::bgmToggle);
        d.field("soundToggle", &Option_Manager_CS::soundToggle);
        d.field("debrisToggle", &Option_Manager_CS::debrisToggle);
        d.field("logToggle", &Option_Manager_CS::logToggle);
        d.field("pipelineAsset", &Option_Manager_CS::pipelineAsset);
        d.field("audioMixer", &Option_Manager_CS::audioMixer);
        d.field("postEffectVolume", &Option_Manager_CS::postEffectVolume);
        d.field("logObject", &Option_Manager_CS::logObject);
        d.field("openSound", &Option_Manager_CS::openSound);
        d.field("licenseSound", &Option_Manager_CS::licenseSound);
        d.op("Switch_Option_Canvas", &Option_Manager_CS::Switch_Option_Canvas);
        d.op("Switch_License_Object", &Option_Manager_CS::Switch_License_Object);
        d.op("Rendering", &Option_Manager_CS::Rendering);
        d.op("Target_FPS", &Option_Manager_CS::Target_FPS);
        d.op("Bloom", &Option_Manager_CS::Bloom);
        d.op("Trail", &Option_Manager_CS::Trail);
        d.op("Shade", &Option_Manager_CS::Shade);
        d.op("BGM", &Option_Manager_CS::BGM);
        d.op("Sound", &Option_Manager_CS::Sound);
        d.op("Debris", &Option_Manager_CS::Debris);
        d.op("Log", &Option_Manager_CS::Log);
    }

private:
    // The toggles below a parent (the parent's own included), depth first, also those on
    // objects that are not active yet.
    static std::vector<eng::Ref<eng::Toggle>> collect_toggles(eng::GameObject* parent);
    // Switches toggle i on exactly when i is `index`.
    static void show_index(const std::vector<eng::Ref<eng::Toggle>>& toggles, int index);
    // The toggle's index in the list, or -1.
    static int index_of(const std::vector<eng::Ref<eng::Toggle>>& toggles,
                        const eng::Toggle* toggle);
    static void set_toggle(const eng::Ref<eng::Toggle>& toggle, bool on);
    void play(const eng::AudioClip* clip);

    bool isReady = false;
    eng::Ref<eng::Canvas> thisCanvas;
    std::vector<eng::Ref<eng::Toggle>> renderingToggles;
    std::vector<eng::Ref<eng::Toggle>> targetFPSToggles;
    eng::Ref<eng::AudioSource> thisAudioSource;
};
