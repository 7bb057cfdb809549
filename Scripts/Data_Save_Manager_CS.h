#pragma once
// Saves the player's options whenever the application goes to the background or quits: the
// live option record as compact JSON under the preferences key "save_data", written at once.
// Coming back from the background saves nothing. A run that did not start from the loader
// (a stage opened by name) never read the stored options, so it leaves them as they are.

#include "Scripts/Save_Data.h"
#include "engine/core/component.h"

class Data_Save_Manager_CS : public eng::Component {
public:
    void Save();

    void on_application_pause(bool pause) override;
    void on_application_quit() override;

    template <class D>
    static void describe(D& d) {
        d.op("Save", &Data_Save_Manager_CS::Save);
    }

private:
    bool unreadLogged = false;
};
