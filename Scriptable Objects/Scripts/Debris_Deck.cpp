/*
 * Loads launch decks from JSON files and hands out shared, checked copies. load() tries the
 * library's cache first, then vets the name, reads the file, passes the text to parse() and
 * resolves the template of each entry; a deck enters the cache only after all of these succeed.
 * parse() works on text alone, so the decks it returns still have null Prefab pointers. A failure
 * comes back as a null result with the reason in error.
 */
#include "Scriptable Objects/Scripts/Debris_Deck.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

namespace {
// Decks read from one content library, by name. The cache belongs to the library: it goes with
// the library, before its templates, so a kept deck never points at a template that is gone.
struct DeckCache {
    // Each deck is held by pointer, so the raw pointers load() returns stay valid while more decks
    // are added.
    std::map<std::string, std::unique_ptr<Debris_Deck>, std::less<>> byName;
};

// Needs names to match debrisProps in length and order, which parse() ensures by appending to both
// for each entry. It stops at the first failure and leaves later entries null, so the caller must
// drop the deck.
bool resolve_prefabs(Debris_Deck& deck, const std::vector<std::string>& names,
                     eng::ContentLibrary& content, const std::string& file, std::string& error) {
    for (size_t i = 0; i < deck.debrisProps.size(); ++i) {
        std::string why;
        deck.debrisProps[i].Prefab = content.get_template(names[i], why);
        if (!deck.debrisProps[i].Prefab) {
            error = file + ": entry " + std::to_string(i) + ": " + why;
            return false;
        }
    }
    return true;
}
}  // namespace

const Debris_Deck* Debris_Deck::load(const std::string& name, eng::ContentLibrary& content,
                                     std::string& error) {
    DeckCache& cache = content.assets<DeckCache>();
    // A hit skips the name check, because only names that passed it are ever stored.
    if (auto it = cache.byName.find(name); it != cache.byName.end())
        return it->second.get();
    // Keeps the path below decks/: "a/b" passes, while "../b" and "/b" are refused, as is any name
    // with two dots in a row.
    if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') {
        error = "deck name '" + name + "' is not a plain name below decks/";
        return nullptr;
    }
    const std::string relative = "decks/" + name + ".json";
    const std::string file = content.path(relative);
    std::string text;
    if (!content.read_file(relative, text, error))
        return nullptr;
    std::unique_ptr<Debris_Deck> deck = parse(text, file, error);
    if (!deck)
        return nullptr;
    deck->name = name;
    if (!resolve_prefabs(*deck, deck->prefabNames, content, file, error))
        return nullptr;
    const Debris_Deck* result = deck.get();
    // Storing comes last, so a failed load caches nothing and the next call reads the file again.
    // The raw pointer is taken beforehand because the move empties deck.
    cache.byName[name] = std::move(deck);
    return result;
}

std::unique_ptr<Debris_Deck> Debris_Deck::parse(const std::string& text, const std::string& file,
                                                std::string& error) {
    eng::Json doc;
    if (!eng::parse_json(text, file, doc, error))
        return nullptr;
    if (!doc.is_object()) {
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
    const eng::Json& props = doc["debrisProps"];
    if (props.size() > kMaxEntries) {
        error = file + ": \"debrisProps\" has " + std::to_string(props.size()) +
                " entries, more than the " + std::to_string(kMaxEntries) + " a deck may hold";
        return nullptr;
    }
    auto deck = std::make_unique<Debris_Deck>();
    deck->file = file;
    long long tickets = 0;
    for (size_t i = 0; i < props.size(); ++i) {
        const eng::Json& entry = props[i];
        const std::string at = file + ": entry " + std::to_string(i) + ": ";
        if (!entry.is_object() || !entry.contains("Prefab") || !entry["Prefab"].is_string() ||
            !entry.contains("Number") || !entry["Number"].is_number_integer()) {
            error = at + "expected {\"Prefab\": template name, \"Number\": whole number}";
            return nullptr;
        }
        // Checked as written, before it becomes an int: the launcher's bag holds one ticket
        // for each unit of a positive Number.
        long long number = 0;
        if (std::string why = eng::read_whole_number(entry["Number"], INT32_MIN, INT32_MAX, number);
            !why.empty()) {
            error = at + "Number: " + why;
            return nullptr;
        }
        // Negative numbers add nothing: 3, -2 and 1 give 4 tickets. Testing the total after each
        // entry also keeps the sum far from overflow.
        tickets += std::max(number, 0LL);
        if (tickets > kMaxTickets) {
            error =
                at + "Number: the deck's tickets come to more than " + std::to_string(kMaxTickets);
            return nullptr;
        }
        Debris_Prop prop;
        prop.Number = static_cast<int>(number);
        deck->debrisProps.push_back(prop);
        deck->prefabNames.push_back(entry["Prefab"].get<std::string>());
    }
    return deck;
}

namespace eng {
// An empty returned string means success. A JSON null is a valid value that clears the field,
// whereas a deck that fails to load leaves it null and returns the reason.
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
