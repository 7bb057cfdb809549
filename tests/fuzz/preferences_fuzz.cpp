// The stored preferences: the reader of the preferences file and the reader of the options
// text stored in it under "save_data", over the same bytes. A refusal keeps nothing (an empty
// store, every default); what is read is written back and read again to the same values.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Scripts/Save_Data.h"
#include "engine/io/preferences.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void read_options(const std::string& text) {
    Save_Data data;
    std::string why;
    const std::string defaults = Save_Data::to_json_text(Save_Data());
    if (!Save_Data::read_json_text(text, data, why)) {
        fuzz::expect(!why.empty(), "a refused options text says why", text);
        fuzz::expect(Save_Data::to_json_text(data) == defaults,
                     "a refused options text keeps every default", why);
        return;
    }
    const std::string written = Save_Data::to_json_text(data);
    Save_Data again;
    std::string whyAgain;
    fuzz::expect(Save_Data::read_json_text(written, again, whyAgain) && whyAgain.empty(),
                 "written options read back whole", whyAgain);
    fuzz::expect(Save_Data::to_json_text(again) == written,
                 "written options read back to the same record", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    const std::string text(reinterpret_cast<const char*>(data), size);
    eng::Preferences::Values values;
    std::string why;
    if (eng::Preferences::parse(text, values, why)) {
        eng::Preferences::Values again;
        std::string whyAgain;
        fuzz::expect(eng::Preferences::parse(eng::Preferences::serialise(values), again, whyAgain),
                     "a written file reads back", whyAgain);
        fuzz::expect(again == values, "a written file reads back to the same strings", text);
        if (const auto it = values.find(Save_Data::kSaveKey); it != values.end())
            read_options(it->second);
    } else {
        fuzz::expect(values.empty(), "a refused file gives an empty store", why);
        fuzz::expect(!why.empty(), "a refused file says why", text);
    }
    read_options(text);
    return 0;
}
