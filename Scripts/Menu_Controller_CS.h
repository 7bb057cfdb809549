#pragma once
// The stage menu: steps through the stages with wrap-around, glides the camera pivot sideways
// to the selected stage's model and shows its title and its English or Japanese description;
// the launch button opens the stage's scene through the scene opener. The selection is
// General_Settings_CS::Current_Selected_Scene_Index, so coming back shows the last stage chosen.
//
// Japanese is shown when General_Settings_CS::Use_Japanese is true and the system language is
// "Japanese"; otherwise English. Entering the menu sets time scale 1 and the full-speed
// physics step, undoing a speed chosen in a stage.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/widgets.h"

class Menu_Stage_Data_CS;
class Scene_Open_CS;

class Menu_Controller_CS : public eng::Component {
public:
    // The physics step of the menu (60 steps per second), and the glide's smoothing time in
    // scaled seconds.
    static constexpr float kMenuFixedStep = 0.016666668f;
    static constexpr float kGlideSmoothTime = 0.2f;

    // Steps the selection by count (the buttons pass -1 and +1) and shows the stage.
    void Switch_Scene(int count);
    // Hides the stage buttons and opens the selected stage behind a fade.
    void Launch_Button_Pushed();

    // A description as shown: every "/return" becomes a line break.
    static std::string Line_Breaks(const std::string& text);

    const eng::Vec3& target_camera_pos() const { return targetCameraPos; }

    void start() override;
    void update() override;

    template <class D>
    static void describe(D& d) {
        d.field("stageScripts", &Menu_Controller_CS::stageScripts);
        d.field("sceneOpenScript", &Menu_Controller_CS::sceneOpenScript);
        d.field("cameraPivotTransform", &Menu_Controller_CS::cameraPivotTransform);
        d.field("titleText", &Menu_Controller_CS::titleText);
        d.field("descriptionEnText", &Menu_Controller_CS::descriptionEnText);
        d.field("descriptionJpText", &Menu_Controller_CS::descriptionJpText);
        d.field("switchSceneButtons", &Menu_Controller_CS::switchSceneButtons);
        d.op("Switch_Scene", &Menu_Controller_CS::Switch_Scene);
        d.op("Launch_Button_Pushed", &Menu_Controller_CS::Launch_Button_Pushed);
    }

private:
    // The selected stage, or none when the menu has no stages.
    Menu_Stage_Data_CS* selected_stage() const;

    std::vector<eng::Ref<Menu_Stage_Data_CS>> stageScripts;  // in menu order
    eng::Ref<Scene_Open_CS> sceneOpenScript;
    eng::Ref<eng::GameObject> cameraPivotTransform;
    eng::Ref<eng::Text> titleText;
    eng::Ref<eng::Text> descriptionEnText;
    eng::Ref<eng::Text> descriptionJpText;
    std::vector<eng::Ref<eng::GameObject>> switchSceneButtons;  // hidden at launch

    eng::Vec3 targetCameraPos{0.0f};  // world position the pivot glides to
    eng::Vec3 posVelocity{0.0f};      // the glide's velocity state
};
