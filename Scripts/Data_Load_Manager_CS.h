#pragma once
// The loader scene's component: before its first frame it restores the player's options from
// the preferences key "save_data" and opens the scene at build index 1 in place of the loader.
// The options are read at most once per start-up; opening the loader again reads nothing.

#include "Scripts/Save_Data.h"
#include "engine/core/component.h"

class Data_Load_Manager_CS : public eng::Component {
public:
    void Load();

    void start() override;

    template <class D>
    static void describe(D& d) {
        d.op("Load", &Data_Load_Manager_CS::Load);
    }
};
