#pragma once
// The loader scene's component: before its first frame it restores the player's options from
// the preferences key "save_data" and opens the scene at build index 1 in place of the loader.
// The options are read at most once per start-up; opening the loader again reads nothing.

#include <string>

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

    // Reads a stored text into `data`. A missing member keeps its default and an extra one is
    // ignored. False when the text is no JSON object of that form: nothing is taken and `why`
    // says what is wrong. True otherwise; a member of the wrong type (or a number beyond its
    // range) then keeps its default and `why` names it, else `why` is empty.
    static bool read_json_text(const std::string& text, Save_Data& data, std::string& why);

    // Whether Load ran since the process started, or nothing stored was left to read.
    static bool loaded_this_start() { return loadedThisStart; }
    // Nothing stored is left unread: a run that stores the first options itself owns them.
    static void mark_loaded() { loadedThisStart = true; }
    // The options may be read again, as by a new start-up (tests).
    static void forget_load() { loadedThisStart = false; }

private:
    static inline bool loadedThisStart = false;
};
