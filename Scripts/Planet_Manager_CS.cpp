/*
 * Gathers the planets once in awake(), then on each unpaused frame first applies a pending switch
 * request and afterwards looks for the planet closest to the selected debris body. Results leave
 * through the class's statics and the name text. The distance search ranks planets by squared
 * centre distance less squared radius. If there is no body, or no planet qualifies, the statics
 * keep their previous values.
 */
#include "Scripts/Planet_Manager_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/core/math.h"

void Planet_Manager_CS::awake() {
    // The planet set is fixed now: every active planet below this object, in hierarchy order.
    planetScripts.clear();
    game_object().get_components_in_children(planetScripts);
    Switch_Planet(0);
}

void Planet_Manager_CS::Switch_Planet(int count) {
    if (planetScripts.empty())
        return;  // a stage always has planets; do not crash without
    // Wraps at both ends: with three planets, -1 from index 0 gives 2 and +1 from 2 gives 0. The
    // count of 0 passed by awake() keeps the index and just publishes the planet and its name.
    selectedPlanetIndex =
        eng::floor_mod_step(selectedPlanetIndex, count, static_cast<int>(planetScripts.size()));
    Planet_Gravity_CS* planet = planetScripts[selectedPlanetIndex];
    Selected_Planet_Script = planet;
    if (eng::Text* text = nameText.get())
        text->text = planet->Name;
}

void Planet_Manager_CS::update() {
    if (Game_Controller_CS::Is_Paused)
        return;
    // Each flag is cleared as it is used, so one request moves the selection one step. If both are
    // set, plus goes first and minus is left for a later frame.
    if (General_Settings_CS::IsSwitchPlanetPlusButtonPressing) {
        General_Settings_CS::IsSwitchPlanetPlusButtonPressing = false;
        Switch_Planet(1);
    } else if (General_Settings_CS::IsSwitchPlanetMinusButtonPressing) {
        General_Settings_CS::IsSwitchPlanetMinusButtonPressing = false;
        Switch_Planet(-1);
    }
    // The search reads the body's position itself, once per planet.
    Find_Closest_Planet_By_Distance();
}

bool Planet_Manager_CS::selected_body_position(eng::Vec3& out) const {
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    Debris_ID_CS* selected = registry ? registry->Selected_Debris_ID_Script.get() : nullptr;
    eng::GameObject* body = selected ? selected->Body_Transform.get() : nullptr;
    if (!body)
        return false;
    out = body->position();
    return true;
}

void Planet_Manager_CS::Find_Closest_Planet_By_Distance() {
    Planet_Gravity_CS* best = nullptr;
    float bestValue = 0.0f;
    eng::Vec3 bestCentre{0.0f};
    for (Planet_Gravity_CS* planet : planetScripts) {
        if (planet->Is_Midpoint)
            continue;
        eng::Vec3 p;
        if (!selected_body_position(p))
            return;
        const eng::Vec3 c = planet->game_object().position();
        const eng::Vec3 d = p - c;
        // Inside the radius the difference would be negative; clamping it to 0 keeps the later
        // square root valid. Planets that tie, at 0 for example, leave the first one in list order
        // as best.
        const float v = std::max(glm::dot(d, d) - planet->Radius * planet->Radius, 0.0f);
        if (!best || v < bestValue) {
            best = planet;
            bestValue = v;
            bestCentre = c;
        }
    }
    if (!best)
        return;
    Closest_Planet_Position = bestCentre;
    Closest_Planet_Surface_Dist = std::sqrt(bestValue);
    Closest_Planet_Name.assign(best->Name);
}

void Planet_Manager_CS::Find_Closest_Planet_By_Gravity() {
    eng::Vec3 p;
    if (!selected_body_position(p))
        return;
    Planet_Gravity_CS* best = nullptr;
    float strongest = 0.0f;
    for (Planet_Gravity_CS* planet : planetScripts) {
        const float g = planet->Get_Gravity(p);
        // Squared magnitudes rank the same as the magnitudes themselves. A planet giving 0 never
        // wins, so a body that no planet pulls falls through to the distance search.
        if (g > strongest) {
            strongest = g;
            best = planet;
        }
    }
    if (!best) {
        Find_Closest_Planet_By_Distance();
        return;
    }
    const eng::Vec3 c = best->game_object().position();
    Closest_Planet_Position = c;
    Closest_Planet_Surface_Dist = glm::length(p - c) - best->Radius;
}

void Planet_Name_Text::assign(std::string_view name) {
    // name[size] is the first byte dropped. In UTF-8 a byte of the form 10xxxxxx continues a
    // character, so the cut moves back until it falls on a boundary: a two-byte character at bytes
    // 62 and 63 shortens the text from 63 to 62. No terminator is stored; size_ alone marks the
    // end.
    size_t size = std::min(name.size(), kCapacity);
    // Not inside a character of several bytes.
    while (size < name.size() && size > 0 &&
           (static_cast<unsigned char>(name[size]) & 0xC0u) == 0x80u)
        --size;
    std::copy_n(name.data(), size, text_.data());
    size_ = static_cast<uint8_t>(size);
}
