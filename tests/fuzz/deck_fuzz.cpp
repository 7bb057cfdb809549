// Deck files: the text checked into entries and counts (templates are looked up elsewhere).

#include <cstddef>
#include <cstdint>

#include "Scriptable Objects/Scripts/Debris_Deck.h"
#include "tests/fuzz/fuzz_support.h"

// Parses the input bytes as a deck and checks both outcomes: without a deck the error must hold
// the path passed in, and an accepted one must stay within the entry and ticket limits, with one
// prefab name per entry.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    std::string error;
    const std::unique_ptr<Debris_Deck> deck = Debris_Deck::parse(
        std::string(reinterpret_cast<const char*>(data), size), "decks/fuzzed.json", error);
    if (!deck) {
        fuzz::expect(error.find("decks/fuzzed.json") != std::string::npos,
                     "a refusal names the deck file", error);
        return 0;
    }
    long long tickets = 0;
    // A Number of zero or less adds nothing, so it cannot offset large ones and hide an excessive
    // total.
    for (const Debris_Prop& prop : deck->debrisProps)
        tickets += prop.Number > 0 ? prop.Number : 0;
    fuzz::expect(deck->debrisProps.size() <= Debris_Deck::kMaxEntries &&
                     tickets <= Debris_Deck::kMaxTickets &&
                     deck->prefabNames.size() == deck->debrisProps.size(),
                 "an accepted deck is within its bounds", std::to_string(tickets));
    return 0;
}
