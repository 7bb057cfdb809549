#include "Scripts/Data_Save_Manager_CS.h"

#include <nlohmann/json.hpp>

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
    Save_Data data;
    data.Saved_Option_Data = General_Settings_CS::Current_Option_Data;
    preferences->set_string(kSaveKey, to_json_text(data));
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
