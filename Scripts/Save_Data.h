#pragma once
// What is stored of the player's options: one record around the option record, written as
// compact JSON under the preferences key "save_data" and read back by the loader. The stored
// form is this record's own: the loader and the save manager both go through it, and neither
// knows the other.

#include <cstdint>
#include <memory>
#include <string>

#include "Scripts/Option_Data.h"

struct Save_Data {
    // While saving, the live record itself; after reading, the record read.
    std::shared_ptr<Option_Data> Saved_Option_Data = std::make_shared<Option_Data>();

    // The preferences key of the stored record.
    static constexpr const char* kSaveKey = "save_data";
    // The predicted-path switch, kept beside the options record (whose stored form stays as
    // it is): "true" or "false".
    static constexpr const char* kPathKey = "path_prediction";

    // The stored text of a record: compact, every member in field order.
    static std::string to_json_text(const Save_Data& data);
    // Reads a stored text into `data`. A missing member keeps its default and an extra one is
    // ignored. False when the text is no JSON object of that form: nothing is taken and `why`
    // says what is wrong. True otherwise; a member of the wrong type (or a number beyond its
    // range) then keeps its default and `why` names it, else `why` is empty.
    static bool read_json_text(const std::string& text, Save_Data& data, std::string& why);

    // Whether the stored options were read since the process started, or nothing stored was
    // left to read: until then a save would replace options the player never saw.
    static bool loaded_this_start() { return loadedThisStart; }
    static void mark_loaded() { loadedThisStart = true; }
    // The options may be read again, as by a new start-up (tests).
    static void forget_load() { loadedThisStart = false; }

private:
    static inline bool loadedThisStart = false;
};

// Calls visit(name, member) for every member of the option record, in stored order: the one
// list the writer, the reader and the state dump share.
template <class Record, class Visit>
void visit_option_members(Record& o, Visit&& visit) {
    visit("Rendering_Index", o.Rendering_Index);
    visit("Target_FPS_Index", o.Target_FPS_Index);
    visit("Enable_Bloom", o.Enable_Bloom);
    visit("Draw_Trail", o.Draw_Trail);
    visit("Planet_Shade", o.Planet_Shade);
    visit("Enable_BGM", o.Enable_BGM);
    visit("Enable_Sound", o.Enable_Sound);
    visit("Spawn_Debris", o.Spawn_Debris);
    visit("Show_Log", o.Show_Log);
    visit("Debris_Limit_Index", o.Debris_Limit_Index);
}
