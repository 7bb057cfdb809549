/*
 * Converts the option record to JSON text and back. Both directions walk visit_option_members(),
 * so names and members cannot drift apart, and the field's type picks the take() overload that
 * checks a stored value. Reading begins from a fresh default record and overwrites only members
 * that pass.
 */
#include "Scripts/Save_Data.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/io/content.h"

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
    // Unsigned values are handled first because is_number_integer() is true for them too, and
    // 18446744073709551615 read as int64_t would turn into -1 and pass the range test. Here
    // 3000000000 is refused as above 2147483647. A fraction, even 2.0, fails the integer test
    // below.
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

std::string Save_Data::to_json_text(const Save_Data& data) {
    // ordered_json keeps insertion order; the plain json type would sort the members by name.
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    visit_option_members(*data.Saved_Option_Data,
                         [&](const char* name, const auto& value) { options[name] = value; });
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["Saved_Option_Data"] = std::move(options);
    return record.dump();
}

bool Save_Data::read_json_text(const std::string& text, Save_Data& data, std::string& why) {
    why.clear();
    // A new object, not a reset of the old one: other holders of the previous record see no
    // change, and each early return below leaves defaults in data.
    data.Saved_Option_Data = std::make_shared<Option_Data>();
    eng::Json json;
    if (!eng::parse_json(text, kSaveKey, json, why)) {
        // Turns the sample message into "are not valid JSON (...)". Like the other reasons it
        // opens with a verb, so the caller can put the subject in front.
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
        // The copy gives take() a variable of the field's exact type, and the field itself is
        // written only on success.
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
