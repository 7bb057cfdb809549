/*
 * Drives the stage menu: a step changes the shared scene index, which selects the texts shown and
 * the x position the camera pivot glides to. The index lives in General_Settings_CS, so a return
 * to the menu opens on the stage chosen last. Launching hands that stage's scene name to the
 * opener.
 */
#include "Scripts/Menu_Controller_CS.h"

#include "Scripts/General_Settings_CS.h"
#include "Scripts/Menu_Stage_Data_CS.h"
#include "Scripts/Scene_Open_CS.h"
#include "Scripts/UI_Switch_Language_CS.h"
#include "engine/core/world.h"

void Menu_Controller_CS::start() {
    eng::Time& time = world().time();
    // The glide in update uses scaled time, so a scale of 0 left by a pause would freeze it.
    time.set_time_scale(1.0f);
    time.set_fixed_step(kMenuFixedStep);
    const bool japanese = UI_Switch_Language_CS::Japanese_Wanted(world().input().system_language);
    if (eng::Text* en = descriptionEnText.get())
        en->set_enabled(!japanese);
    if (eng::Text* jp = descriptionJpText.get())
        jp->set_enabled(japanese);
    // Must come before Switch_Scene, which replaces only x; y and z stay as the scene placed them.
    if (const eng::GameObject* pivot = cameraPivotTransform.get())
        targetCameraPos = pivot->position();
    // A step of 0 keeps the selection but fills in its texts and target.
    Switch_Scene(0);
}

void Menu_Controller_CS::update() {
    eng::GameObject* pivot = cameraPivotTransform.get();
    if (!pivot)
        return;
    // posVelocity carries the speed between frames, so a new target bends the glide without a
    // jolt.
    pivot->set_position(eng::smooth_damp(pivot->position(), targetCameraPos, posVelocity,
                                         kGlideSmoothTime, world().time().delta()));
}

// Null when the index is outside the list or its entry is empty; callers must check.
Menu_Stage_Data_CS* Menu_Controller_CS::selected_stage() const {
    const int index = General_Settings_CS::Current_Selected_Scene_Index;
    if (index < 0 || index >= static_cast<int>(stageScripts.size()))
        return nullptr;
    return stageScripts[static_cast<size_t>(index)].get();
}

void Menu_Controller_CS::Switch_Scene(int count) {
    const int n = static_cast<int>(stageScripts.size());
    if (n == 0)
        return;  // nothing to show; the index stays as it was
    int& index = General_Settings_CS::Current_Selected_Scene_Index;
    // Wraps both ways: with 5 stages, -1 from stage 0 gives 4, and +1 from 4 gives 0.
    index = eng::floor_mod_step(index, count, n);
    // Far from zero the float wrap can round up to n itself, which is stage 0 again.
    if (index >= n)
        index = 0;
    const Menu_Stage_Data_CS* stage = selected_stage();
    if (!stage)
        return;
    targetCameraPos.x = stage->game_object().local_position().x;
    if (eng::Text* title = titleText.get())
        title->text = stage->Title;
    if (eng::Text* en = descriptionEnText.get())
        en->text = Line_Breaks(stage->Description_En);
    if (eng::Text* jp = descriptionJpText.get())
        jp->text = Line_Breaks(stage->Description_Jp);
}

void Menu_Controller_CS::Launch_Button_Pushed() {
    const Menu_Stage_Data_CS* stage = selected_stage();
    Scene_Open_CS* opener = sceneOpenScript.get();
    if (!stage || !opener)
        return;
    const std::string sceneName = stage->Scene_Name;
    // Hidden only once stage and opener are both found, so a launch that cannot proceed leaves the
    // buttons in place.
    for (const eng::Ref<eng::GameObject>& ref : switchSceneButtons)
        if (eng::GameObject* button = ref.get())
            button->set_active(false);
    opener->Set_Scene_Name(sceneName);
    opener->Button_Push();
}

std::string Menu_Controller_CS::Line_Breaks(const std::string& text) {
    return UI_Switch_Language_CS::With_Line_Breaks(text, "/return");
}
