#pragma once
// What is stored of the player's options: one record around the option record, written as
// compact JSON under the preferences key "save_data" and read back by the loader.

#include <cstdint>
#include <memory>

#include "Scripts/Option_Data.h"

struct Save_Data {
    // While saving, the live record itself; after reading, the record read.
    std::shared_ptr<Option_Data> Saved_Option_Data = std::make_shared<Option_Data>();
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
