#include "Scripts/Scene_Open_CS.h"

#include <vector>

#include "Scripts/Rewind_Control_CS.h"
#include "Scripts/UI_Fade_Control_CS.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

void Scene_Open_CS::Set_Scene_Name(std::string name) {
    sceneName = std::move(name);
}

void Scene_Open_CS::Button_Push() {
    Disable_All_Buttons();
    start_routine(Open_Scene(true));
}

void Scene_Open_CS::Button_Push_Without_Fading() {
    Disable_All_Buttons();
    start_routine(Open_Scene(false));
}

void Scene_Open_CS::Disable_All_Buttons() {
    const eng::Button* ownButton = game_object().get_component<eng::Button>();
    std::vector<eng::Image*> images;
    std::vector<eng::Text*> texts;
    for (eng::Button* button : world().find_components<eng::Button>()) {
        button->set_enabled(false);
        if (button == ownButton)
            continue;  // the pressed button stays drawn
        images.clear();
        texts.clear();
        button->game_object().get_components_in_children(images);
        button->game_object().get_components_in_children(texts);
        for (eng::Image* image : images)
            image->set_enabled(false);
        for (eng::Text* text : texts)
            text->set_enabled(false);
    }
    for (eng::Toggle* toggle : world().find_components<eng::Toggle>()) {
        toggle->interactable = false;
        toggle->refresh_tint();
    }
}

eng::Routine Scene_Open_CS::Open_Scene(bool useFading) {
    opening = true;
    eng::Time& time = world().time();
    time.set_time_scale(0.0f);
    if (eng::AudioSource* source = game_object().get_component<eng::AudioSource>();
        source && pushSound)
        source->play_one_shot(pushSound);
    if (UI_Fade_Control_CS* fader = UI_Fade_Control_CS::Instance.get(); useFading && fader) {
        fader->start_routine(fader->Fade_Out());
        // Counts the same frame times as the fade-out, so both end in the same frame.
        float counter = 0.0f;
        while (true) {
            fader = UI_Fade_Control_CS::Instance.get();
            if (!fader || !(counter < fader->Fade_Time))
                break;
            counter += time.unscaled_delta();
            co_await eng::next_frame();
        }
    }
    time.set_time_scale(1.0f);
    if (sceneName.empty())
        sceneName = world().scene_name();
    // A replay ends before any opening it plays again has finished (the stage went on to the
    // moment of the rewind); should one finish, the scene is left only when the player leaves.
    if (!Rewind_Control_CS::Replaying(world()))
        world().request_scene_load(sceneName);
}
