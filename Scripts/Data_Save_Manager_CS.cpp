#include "Scripts/Data_Save_Manager_CS.h"

#include "Scripts/General_Settings_CS.h"
#include "Scripts/Rewind_Control_CS.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/preferences.h"

void Data_Save_Manager_CS::on_application_pause(bool pause) {
    if (pause)
        Save();
}

void Data_Save_Manager_CS::on_application_quit() {
    Save();
}

void Data_Save_Manager_CS::Save() {
    eng::Preferences* preferences = world().service<eng::Preferences>();
    // Played again by a rewind, the options are those of a past moment, and they were saved
    // then.
    if (!preferences || Rewind_Control_CS::Replaying(world()))
        return;
    // Options the player never saw in this run must not replace the ones they chose.
    if (!Save_Data::loaded_this_start()) {
        if (preferences->has_key(Save_Data::kSaveKey)) {
            if (!unreadLogged)
                eng::log(
                    "Options not saved: this run did not start from the loader, so the "
                    "options stored in {} were not read; they are kept as they are",
                    preferences->path());
            unreadLogged = true;
            return;
        }
        Save_Data::mark_loaded();
    }
    Save_Data data;
    data.Saved_Option_Data = General_Settings_CS::Current_Option_Data;
    preferences->set_string(Save_Data::kSaveKey, Save_Data::to_json_text(data));
    preferences->set_string(Save_Data::kPathKey,
                            General_Settings_CS::Show_Predicted_Path ? "true" : "false");
    std::string error;
    if (!preferences->save(error))
        eng::log("Options not saved: {}", error);
}
