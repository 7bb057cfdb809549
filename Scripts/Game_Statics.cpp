#include "Scripts/Game_Statics.h"

#include <cstring>

#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Option_Manager_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "Scripts/Save_Data.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"
#include "engine/runtime/stage_history.h"

namespace {

// Calls visit(member) for every static a snapshot holds: the stage's, then the player's.
template <class Visit>
void visit_taken(Visit&& visit) {
    auto each = [&](const char*, auto& member, const auto&) {
        using T = std::remove_reference_t<decltype(member)>;
        static_assert(std::is_trivially_copyable_v<T>,
                      "a static taken with the stage must be a plain value: its copy is its "
                      "bytes, and the stage's memory goes back under it");
        visit(member);
    };
    Game_Statics::visit_stage(each);
    Game_Statics::visit_player(each);
}

// The player's values while a replay plays, to be put back when it lands.
std::vector<std::byte>& player_now() {
    static std::vector<std::byte> kept;
    return kept;
}
bool g_playerKept = false;

template <class T>
void append(std::vector<std::byte>& out, const T& value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, static_cast<const void*>(&value), sizeof value);
}

template <class T>
void read(const std::vector<std::byte>& from, size_t& at, T& value) {
    if (at + sizeof value > from.size())
        return;
    std::memcpy(static_cast<void*>(&value), from.data() + at, sizeof value);
    at += sizeof value;
}

}  // namespace

void Game_Statics::take(std::vector<std::byte>& out) {
    out.clear();
    visit_taken([&](const auto& member) { append(out, member); });
}

void Game_Statics::put_back(const std::vector<std::byte>& from) {
    if (!g_playerKept) {
        // The player's options of now outlive the stage that is put back: their copy must not
        // lie in memory that a later snapshot put back would hand out again.
        eng::stage_memory::Outside outside;
        std::vector<std::byte>& kept = player_now();
        kept.clear();
        visit_player([&](const char*, const auto& member, const auto&) { append(kept, member); });
        g_playerKept = true;
    }
    size_t at = 0;
    visit_taken([&](auto& member) { read(from, at, member); });
}

void Game_Statics::replay_landed(eng::World& world) {
    if (!g_playerKept)
        return;
    g_playerKept = false;
    using G = General_Settings_CS;
    // What the stage shows now: the options the frames played again had.
    const Option_Data shown = *G::Current_Option_Data;
    const bool pathShown = G::Show_Predicted_Path;
    size_t at = 0;
    visit_player([&](const char*, auto& member, const auto&) { read(player_now(), at, member); });
    // Only what differs is shown and applied again: a rewind past no change of options lands
    // on exactly the stage that was.
    for (Option_Manager_CS* panel : world.find_components<Option_Manager_CS>(true))
        panel->Apply_Changed_Options(shown);
    if (shown.Debris_Limit_Index != G::Current_Option_Data->Debris_Limit_Index)
        for (Debris_Manager_CS* registry : world.find_components<Debris_Manager_CS>(true))
            registry->Switch_Limit(0);
    if (pathShown != G::Show_Predicted_Path)
        for (Path_Prediction_CS* path : world.find_components<Path_Prediction_CS>(true))
            path->Show_Switch();
}

void Game_Statics::reset() {
    visit_stage([](const char*, auto& member, const auto& initial) { member = initial; });
    // A record of its own: whoever holds the old one keeps it.
    General_Settings_CS::Current_Option_Data = std::make_shared<Option_Data>();
    visit_player([](const char*, auto& member, const auto& initial) { member = initial; });
    General_Settings_CS::Current_Selected_Scene_Index = 0;
    Save_Data::forget_load();
    g_playerKept = false;
}

void Game_Statics::register_with_engine() {
    eng::set_game_state_hooks(
        {&Game_Statics::take, &Game_Statics::put_back, &Game_Statics::replay_landed});
}
