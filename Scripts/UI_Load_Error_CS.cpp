#include "Scripts/UI_Load_Error_CS.h"

#include "engine/core/world.h"

void UI_Load_Error_CS::start() {
    eng::Text* text = game_object().get_component<eng::Text>();
    thisText = text;
    if (!text)
        return;
    headline = text->text;
    text->set_enabled(false);
    Show_Failed_Load();  // the failure that brought this scene back
}

void UI_Load_Error_CS::update() {
    Show_Failed_Load();  // a failure that left this scene in play
}

void UI_Load_Error_CS::Show_Failed_Load() {
    eng::Text* text = thisText.get();
    if (!text || world().failed_scene_load().empty())
        return;
    text->text = headline + "\n" + world().failed_scene_load();
    text->set_enabled(true);
    world().set_failed_scene_load({});
}
