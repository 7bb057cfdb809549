#pragma once
// A launch site's deck: which spacecraft templates it launches and how often. Decks are data
// files, content/decks/NAME.json:
//   {"format": 1, "debrisProps": [{"Prefab": "Sat_A", "Number": 3}, {"Prefab": "Probe", "Number":
//   1}]}

#include <memory>
#include <string>
#include <vector>

#include "engine/io/content.h"

struct Debris_Prop {
    const eng::Template* Prefab = nullptr;
    int Number = 0;  // tickets in the launcher's bag
};

class Debris_Deck {
public:
    std::string name;
    std::string file;
    std::vector<Debris_Prop> debrisProps;
    std::vector<std::string> prefabNames;  // the template name of each entry

    // The deck file of that name below the library's content, read and checked once per
    // library; its templates are the library's. None, with an error naming the file, when the
    // file or a template it names cannot be used.
    static const Debris_Deck* load(const std::string& name, eng::ContentLibrary& content,
                                   std::string& error);

    // A deck's text, checked (`file` names it in errors); its templates are not looked up
    // yet. Number is a 32-bit whole number (0 or less gets no ticket); a deck holds at most
    // kMaxEntries entries and kMaxTickets tickets in all.
    static std::unique_ptr<Debris_Deck> parse(const std::string& text, const std::string& file,
                                              std::string& error);
    static constexpr size_t kMaxEntries = 1000;
    static constexpr long long kMaxTickets = 100000;
};

namespace eng {
// Scene value of a deck field: the deck's name.
template <>
struct FieldCodec<const Debris_Deck*> {
    static std::string read(const Json& j, const Debris_Deck*& out, LoadContext& ctx);
};
}  // namespace eng
