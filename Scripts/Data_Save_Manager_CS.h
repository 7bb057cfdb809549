#pragma once
// Saves the player's options whenever the application goes to the background or quits: the
// live option record as compact JSON under the preferences key "save_data", written at once.
// Coming back from the background saves nothing. A run that did not start from the loader
// (a stage opened by name) never read the stored options, so it leaves them as they are.

#include <string>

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

    // The stored text of a record: compact, every member in field order.
    static std::string to_json_text(const Save_Data& data);

    static constexpr const char* kSaveKey = "save_data";
    // The predicted-path switch, kept beside the options record (whose stored form stays as
    // it is): "true" or "false".
    static constexpr const char* kPathKey = "path_prediction";

private:
    bool unreadLogged = false;
};
