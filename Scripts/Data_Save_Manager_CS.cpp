#include "Scripts/Data_Save_Manager_CS.h"

#include <nlohmann/json.hpp>

#include "Scripts/Data_Load_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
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
    if (!preferences)
        return;
    // Options the player never saw in this run must not replace the ones they chose.
    if (!Data_Load_Manager_CS::loaded_this_start()) {
        if (preferences->has_key(kSaveKey)) {
            if (!unreadLogged)
                eng::log(
                    "Options not saved: this run did not start from the loader, so the "
                    "options stored in {} were not read; they are kept as they are",
                    preferences->path());
            unreadLogged = true;
            return;
        }
        Data_Load_Manager_CS::mark_loaded();
    }
    Save_Data data;
    data.Saved_Option_Data = General_Settings_CS::Current_Option_Data;
    preferences->set_string(kSaveKey, to_json_text(data));
    preferences->set_string(kPathKey, General_Settings_CS::Show_Predicted_Path ? "true" : "false");
    std::string error;
    if (!preferences->save(error))
        eng::log("Options not saved: {}", error);
}

std::string Data_Save_Manager_CS::to_json_text(const Save_Data& data) {
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    visit_option_members(*data.Saved_Option_Data,
                         [&](const char* name, const auto& value) { options[name] = value; });
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["Saved_Option_Data"] = std::move(options);
    return record.dump();
}
