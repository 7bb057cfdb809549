#include "Scriptable Objects/Scripts/Debris_Deck.h"

#include <map>
#include <memory>

namespace {
std::map<std::string, std::unique_ptr<Debris_Deck>>& decks() {
    static std::map<std::string, std::unique_ptr<Debris_Deck>> map;
    return map;
}
}  // namespace

const Debris_Deck* Debris_Deck::load(const std::string& name, eng::ContentLibrary& content,
                                     std::string& error) {
    const std::string key = content.root() + "|" + name;
    if (auto it = decks().find(key); it != decks().end())
        return it->second.get();
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        error = "deck name '" + name + "' is not a plain name below decks/";
        return nullptr;
    }
    const std::string file = content.path("decks/" + name + ".json");
    std::string text;
    if (!eng::read_text_file(file, text, error))
        return nullptr;
    const eng::Json doc = eng::Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = file + ": not a JSON object";
        return nullptr;
    }
    if (!doc.contains("format") || doc["format"] != eng::kContentFormat) {
        error = file + ": expected \"format\": " + std::to_string(eng::kContentFormat);
        return nullptr;
    }
    if (!doc.contains("debrisProps") || !doc["debrisProps"].is_array()) {
        error =
            file + ": expected \"debrisProps\": [{\"Prefab\": template, \"Number\": tickets}, ...]";
        return nullptr;
    }
    auto deck = std::make_unique<Debris_Deck>();
    deck->name = name;
    for (size_t i = 0; i < doc["debrisProps"].size(); ++i) {
        const eng::Json& entry = doc["debrisProps"][i];
        const std::string at = file + ": entry " + std::to_string(i) + ": ";
        if (!entry.is_object() || !entry.contains("Prefab") || !entry["Prefab"].is_string() ||
            !entry.contains("Number") || !entry["Number"].is_number_integer()) {
            error = at + "expected {\"Prefab\": template name, \"Number\": whole number}";
            return nullptr;
        }
        Debris_Prop prop;
        prop.Number = entry["Number"].get<int>();
        std::string why;
        prop.Prefab = content.get_template(entry["Prefab"].get<std::string>(), why);
        if (!prop.Prefab) {
            error = at + why;
            return nullptr;
        }
        deck->debrisProps.push_back(prop);
    }
    const Debris_Deck* result = deck.get();
    decks()[key] = std::move(deck);
    return result;
}

namespace eng {
std::string FieldCodec<const Debris_Deck*>::read(const Json& j, const Debris_Deck*& out,
                                                 LoadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (!j.is_string())
        return "expected a deck name, found " + json_type_name(j);
    if (!ctx.content)
        return "decks cannot be referenced here";
    std::string error;
    out = Debris_Deck::load(j.get<std::string>(), *ctx.content, error);
    return out ? std::string{} : error;
}
}  // namespace eng
