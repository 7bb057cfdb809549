#include "Scripts/Data_Load_Manager_CS.h"

#include <cstdint>
#include <limits>
#include <type_traits>

#include "Scripts/Data_Save_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/content.h"
#include "engine/io/preferences.h"

namespace {

// A stored member into a record's field: true when the JSON value has the field's type (and,
// for a whole number, fits in it).
bool take(const eng::Json& value, bool& out) {
    if (!value.is_boolean())
        return false;
    out = value.get<bool>();
    return true;
}
bool take(const eng::Json& value, int32_t& out) {
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(high))
            return false;
        out = static_cast<int32_t>(value.get<uint64_t>());
        return true;
    }
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
        return false;
    out = static_cast<int32_t>(value.get<int64_t>());
    return true;
}

}  // namespace

void Data_Load_Manager_CS::start() {
    Load();
    // Brought back because the menu failed to load: the error shows, and it is not tried again.
    if (world().failed_scene_load().empty())
        world().request_scene_load("1");
}

void Data_Load_Manager_CS::Load() {
    if (loadedThisStart)
        return;
    loadedThisStart = true;
    eng::Preferences* preferences = world().service<eng::Preferences>();
    if (!preferences)
        return;
    // Anything but the two words leaves the switch as it is (off).
    const std::string path = preferences->get_string(Data_Save_Manager_CS::kPathKey);
    if (path == "true" || path == "false")
        General_Settings_CS::Show_Predicted_Path = path == "true";
    const std::string text = preferences->get_string(Data_Save_Manager_CS::kSaveKey);
    if (text.empty())
        return;  // nothing stored yet: the defaults stay
    Save_Data data;
    std::string why;
    const bool read = read_json_text(text, data, why);
    if (!why.empty()) {
        // The next save would overwrite what the player had: keep the file as it is first.
        std::string kept, error;
        const std::string copy = preferences->keep_copy(kept, error)
                                     ? "a copy of the file is kept in " + kept
                                     : "no copy of the file could be kept (" + error + ")";
        eng::log("Options: the stored options in {} {}; {}; {}", preferences->path(), why,
                 read ? "the other options are restored" : "the defaults apply", copy);
    }
    if (read)
        General_Settings_CS::Current_Option_Data = data.Saved_Option_Data;
}

bool Data_Load_Manager_CS::read_json_text(const std::string& text, Save_Data& data,
                                          std::string& why) {
    why.clear();
    data.Saved_Option_Data = std::make_shared<Option_Data>();
    eng::Json json;
    if (!eng::parse_json(text, Data_Save_Manager_CS::kSaveKey, json, why)) {
        why.erase(0, why.find(": ") + 2);  // "save_data: not valid JSON (...)"
        why = "are " + why;
        return false;
    }
    if (!json.is_object()) {
        why = "are not a JSON object";
        return false;
    }
    const auto record = json.find("Saved_Option_Data");
    if (record == json.end())
        return true;
    if (!record->is_object()) {
        why = "have a \"Saved_Option_Data\" that is not an object";
        return false;
    }
    std::string wrong;
    visit_option_members(*data.Saved_Option_Data, [&](const char* name, auto& field) {
        const auto member = record->find(name);
        if (member == record->end())
            return;
        std::remove_reference_t<decltype(field)> value = field;
        if (take(*member, value))
            field = value;
        else
            wrong += std::string(wrong.empty() ? "" : ", ") + name;
    });
    if (!wrong.empty())
        why = "have members of the wrong type or range (" + wrong + ")";
    return true;
}
