/*
 * Ties the toggles of the options panel to the shared option record and pushes each stored value
 * out to the system it governs. A change runs one way: a handler writes the toggle's state into
 * the record, then the matching Update method reads the record and applies it. Because the Update
 * methods take no value from the toggles, set-up and rewinds reuse them unchanged. isReady
 * separates toggles switched by code from those switched by the player, so start() has to finish
 * before a handler has any effect.
 */
#include "Scripts/Option_Manager_CS.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Light_Control_CS.h"
#include "Scripts/Trail_Control_CS.h"
#include "engine/core/world.h"

namespace {

// Hands out the live record by reference, so a handler's assignment is at once what the Update
// methods read. Current_Option_Data must point to a record before start() runs.
Option_Data& options() {
    return *General_Settings_CS::Current_Option_Data;
}

}  // namespace

void Option_Manager_CS::start() {
    thisCanvas = game_object().get_component<eng::Canvas>();
    thisAudioSource = game_object().get_component<eng::AudioSource>();
    if (eng::Canvas* canvas = thisCanvas.get())
        canvas->set_enabled(false);  // the panel starts hidden

    // Each group is collected before its index is shown, since show_index works on the list and
    // index_of later searches the same one.
    renderingToggles = collect_toggles(renderingTogglesParent.get());
    show_index(renderingToggles, options().Rendering_Index);
    targetFPSToggles = collect_toggles(targetFpsTogglesParent.get());
    show_index(targetFPSToggles, options().Target_FPS_Index);

    // These fire the toggles' change events; the handlers ignore them until the set-up is over.
    set_toggle(bloomToggle, options().Enable_Bloom);
    set_toggle(trailToggle, options().Draw_Trail);
    set_toggle(shadeToggle, options().Planet_Shade);
    set_toggle(bgmToggle, options().Enable_BGM);
    set_toggle(soundToggle, options().Enable_Sound);
    set_toggle(debrisToggle, options().Spawn_Debris);
    set_toggle(logToggle, options().Show_Log);

    // The handlers returned early while the toggles were being set, so nothing is applied yet and
    // each option is applied here directly. Spawn_Debris has no call because it is only stored.
    Update_Rendering();
    Update_Target_FPS();
    Update_Bloom();
    Update_Trail();
    Update_Shade();
    Update_BGM();
    Update_Sound();
    Update_Log();
    // Must stay last: set any earlier, the toggle changes above would run the handlers and write
    // back into the record.
    isReady = true;
}

// Read from the canvas itself rather than a separate flag; before start() has looked the canvas
// up, the answer is false.
bool Option_Manager_CS::is_open() const {
    const eng::Canvas* canvas = thisCanvas.get();
    return canvas && canvas->enabled();
}

// With no parent the list stays empty, and showing or searching it then simply does nothing.
std::vector<eng::Ref<eng::Toggle>> Option_Manager_CS::collect_toggles(eng::GameObject* parent) {
    std::vector<eng::Toggle*> found;
    if (parent)
        parent->get_components_in_children(found, /*includeInactive=*/true);
    return {found.begin(), found.end()};
}

// An index outside the list switches every toggle off; with three toggles, index 1 gives off, on,
// off.
void Option_Manager_CS::show_index(const std::vector<eng::Ref<eng::Toggle>>& toggles, int index) {
    for (size_t i = 0; i < toggles.size(); ++i)
        set_toggle(toggles[i], static_cast<int>(i) == index);
}

int Option_Manager_CS::index_of(const std::vector<eng::Ref<eng::Toggle>>& toggles,
                                const eng::Toggle* toggle) {
    for (size_t i = 0; i < toggles.size(); ++i)
        if (toggles[i].get() == toggle)
            return static_cast<int>(i);
    return -1;
}

// Raises the toggle's change event, so callers keep isReady false while they use it.
void Option_Manager_CS::set_toggle(const eng::Ref<eng::Toggle>& toggle, bool on) {
    if (eng::Toggle* t = toggle.get())
        t->set_is_on(on);
}

void Option_Manager_CS::play(const eng::AudioClip* clip) {
    if (eng::AudioSource* source = thisAudioSource.get(); source && clip)
        source->play_one_shot(clip);
}

// Compares field by field and touches only what differs. If `shown` has Rendering_Index 0 and the
// record has 2, the third toggle goes on and the scale becomes 0.5, while equal options are left
// alone. The record is the source here and is not written to.
void Option_Manager_CS::Apply_Changed_Options(const Option_Data& shown) {
    // As in the set-up: the toggles switched here change nothing by themselves.
    const bool ready = std::exchange(isReady, false);
    const Option_Data& now = options();
    if (now.Rendering_Index != shown.Rendering_Index) {
        show_index(renderingToggles, now.Rendering_Index);
        Update_Rendering();
    }
    if (now.Target_FPS_Index != shown.Target_FPS_Index) {
        show_index(targetFPSToggles, now.Target_FPS_Index);
        Update_Target_FPS();
    }
    if (now.Enable_Bloom != shown.Enable_Bloom) {
        set_toggle(bloomToggle, now.Enable_Bloom);
        Update_Bloom();
    }
    if (now.Draw_Trail != shown.Draw_Trail) {
        set_toggle(trailToggle, now.Draw_Trail);
        Update_Trail();
    }
    if (now.Planet_Shade != shown.Planet_Shade) {
        set_toggle(shadeToggle, now.Planet_Shade);
        Update_Shade();
    }
    if (now.Enable_BGM != shown.Enable_BGM) {
        set_toggle(bgmToggle, now.Enable_BGM);
        Update_BGM();
    }
    if (now.Enable_Sound != shown.Enable_Sound) {
        set_toggle(soundToggle, now.Enable_Sound);
        Update_Sound();
    }
    // Only the toggle needs to follow; there is nothing to apply for this option.
    if (now.Spawn_Debris != shown.Spawn_Debris)
        set_toggle(debrisToggle, now.Spawn_Debris);
    if (now.Show_Log != shown.Show_Log) {
        set_toggle(logToggle, now.Show_Log);
        Update_Log();
    }
    // Puts back the earlier value instead of true, so a call made before set-up has finished does
    // not enable the handlers early.
    isReady = ready;
}

// ---- opening and closing ----

void Option_Manager_CS::Switch_Option_Canvas(bool isOpened) {
    if (Game_Controller_CS* controller = Game_Controller_CS::Instance.get())
        controller->Pause(isOpened);
    if (eng::Canvas* canvas = thisCanvas.get())
        canvas->set_enabled(isOpened);
    for (const eng::Ref<eng::Canvas>& ref : disabledCanvases)
        if (eng::Canvas* canvas = ref.get())
            canvas->set_enabled(!isOpened);
    // Opening lands on the options page, even if the licence page was showing before.
    if (eng::GameObject* page = optionObject.get())
        page->set_active(isOpened);
    if (eng::GameObject* page = licenseObject.get())
        page->set_active(!isOpened);
    if (isOpened)
        play(openSound);
}

// Swaps the pages only; the pause and the panel's canvas stay as they are.
void Option_Manager_CS::Switch_License_Object(bool isOpened) {
    if (eng::GameObject* page = optionObject.get())
        page->set_active(!isOpened);
    if (eng::GameObject* page = licenseObject.get())
        page->set_active(isOpened);
    if (isOpened)
        play(licenseSound);
}

// ---- toggle handlers ----

void Option_Manager_CS::Rendering(eng::Toggle* toggle) {
    if (!isReady || !toggle || !toggle->is_on())
        return;  // the toggle its group switches off at the same time does not act
    // A toggle that is not in the list gives -1 and leaves the stored index alone; the update
    // below then reapplies the old choice.
    if (const int i = index_of(renderingToggles, toggle); i >= 0)
        options().Rendering_Index = i;
    Update_Rendering();
}

void Option_Manager_CS::Target_FPS(eng::Toggle* toggle) {
    if (!isReady || !toggle || !toggle->is_on())
        return;
    if (const int i = index_of(targetFPSToggles, toggle); i >= 0)
        options().Target_FPS_Index = i;
    Update_Target_FPS();
}

void Option_Manager_CS::Bloom(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    // Stored first, because Update_Bloom reads the record and not the toggle. The handlers below
    // keep the same order.
    options().Enable_Bloom = toggle->is_on();
    Update_Bloom();
}

void Option_Manager_CS::Trail(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    options().Draw_Trail = toggle->is_on();
    Update_Trail();
}

void Option_Manager_CS::Shade(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    options().Planet_Shade = toggle->is_on();
    Update_Shade();
}

void Option_Manager_CS::BGM(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    options().Enable_BGM = toggle->is_on();
    Update_BGM();
}

void Option_Manager_CS::Sound(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    options().Enable_Sound = toggle->is_on();
    Update_Sound();
}

void Option_Manager_CS::Debris(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    options().Spawn_Debris = toggle->is_on();  // read when a stage separates or a body breaks
}

void Option_Manager_CS::Log(eng::Toggle* toggle) {
    if (!isReady || !toggle)
        return;
    options().Show_Log = toggle->is_on();
    Update_Log();
}

// ---- apply rules ----

void Option_Manager_CS::Update_Rendering() {
    // The range check guards the table against a stored index it does not cover: 1 gives 0.75,
    // while -1 or 3 falls back to 1.0.
    const int index = options().Rendering_Index;
    const float scale = index >= 0 && index < static_cast<int>(std::size(kRenderScales))
                            ? kRenderScales[index]
                            : 1.0f;
    if (pipelineAsset)
        pipelineAsset->renderScale = scale;
}

void Option_Manager_CS::Update_Target_FPS() {
    eng::Application& app = world().app();
    // The display mode's rate as numerator / denominator (60 when it reports none).
    const double refresh = app.refresh_rate();
    // Any index other than 1 means the full rate. The result is cut to a whole number: 60 Hz
    // halves to 30, and 59.94 Hz gives 59, or 29 when halved.
    const double divisor = options().Target_FPS_Index == 1 ? 2.0 : 1.0;
    app.targetFrameRate = static_cast<int>(std::trunc(refresh / divisor));
}

void Option_Manager_CS::Update_Bloom() {
    if (eng::PostVolume* volume = postEffectVolume.get())
        volume->bloomActive = options().Enable_Bloom;
}

// Searches the world on every call, so trails created since the last change are found too.
void Option_Manager_CS::Update_Trail() {
    for (Trail_Control_CS* trail : world().find_components<Trail_Control_CS>(true))
        trail->Switch_Trail();
}

void Option_Manager_CS::Update_Shade() {
    if (Light_Control_CS* light = Light_Control_CS::Instance.get())
        light->Switch_Light(options().Planet_Shade);
}

// Mutes through the mixer and does not stop the music: 0 dB leaves the level unchanged, -80 dB
// scales the amplitude to 0.0001.
void Option_Manager_CS::Update_BGM() {
    if (audioMixer)
        audioMixer->set_float("BGM", options().Enable_BGM ? kOnDecibels : kOffDecibels);
}

void Option_Manager_CS::Update_Sound() {
    if (audioMixer)
        audioMixer->set_float("Sound", options().Enable_Sound ? kOnDecibels : kOffDecibels);
}

void Option_Manager_CS::Update_Log() {
    if (eng::GameObject* log = logObject.get())
        log->set_active(options().Show_Log);
}
