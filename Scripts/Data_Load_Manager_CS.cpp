#include "Scripts/Data_Load_Manager_CS.h"

#include "Scripts/General_Settings_CS.h"
#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"
#include "engine/io/preferences.h"

void Data_Load_Manager_CS::start() {
    Load();
    // Brought back because the menu failed to load: the error shows, and it is not tried again.
    if (world().failed_scene_load().empty())
        world().request_scene_load("1");
}

void Data_Load_Manager_CS::Load() {
    if (Save_Data::loaded_this_start())
        return;
    Save_Data::mark_loaded();
    eng::Preferences* preferences = world().service<eng::Preferences>();
    if (!preferences)
        return;
    // Anything but the two words leaves the switch as it is (off).
    const std::string path = preferences->get_string(Save_Data::kPathKey);
    if (path == "true" || path == "false")
        General_Settings_CS::Show_Predicted_Path = path == "true";
    const std::string text = preferences->get_string(Save_Data::kSaveKey);
    if (text.empty())
        return;  // nothing stored yet: the defaults stay
    Save_Data data;
    std::string why;
    const bool read = Save_Data::read_json_text(text, data, why);
    if (!why.empty()) {
        // The next save would overwrite what the player had: keep the file as it is first.
        std::string kept, error;
        const std::string copy = preferences->keep_copy(kept, error)
                                     ? "a copy of the file is kept in " + kept
                                     : "no copy of the file could be kept (" + error + ")";
        eng::log("Options: the stored options in {} {}; {}; {}", preferences->path(), why,
                 read ? "the other options are restored" : "the defaults apply", copy);
    }
    if (read) {
        // The player's record outlives every stage: it is made outside the stages' memory,
        // which a rewind puts back.
        eng::stage_memory::Outside outside;
        General_Settings_CS::Current_Option_Data =
            std::make_shared<Option_Data>(*data.Saved_Option_Data);
    }
}
