#pragma once
// Knows the planets of a stage (every Planet_Gravity_CS below it), keeps one selected for the
// camera and the launchers, and each frame finds the planet closest to the selected body.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

// A planet's name held in place, so that the static holding it is a plain value that goes
// back with its stage like the others (see Game_Statics.h). Longer names are cut at the
// last whole character that fits.
class Planet_Name_Text {
public:
    static constexpr size_t kCapacity = 63;
    void assign(std::string_view name);
    void clear() { size_ = 0; }
    std::string_view view() const { return {text_.data(), size_}; }
    bool operator==(std::string_view other) const { return view() == other; }

private:
    std::array<char, kCapacity> text_{};
    uint8_t size_ = 0;
};

class Planet_Manager_CS : public eng::Component {
public:
    static inline eng::Ref<Planet_Gravity_CS> Selected_Planet_Script;
    static inline Planet_Name_Text Closest_Planet_Name;
    static inline eng::Vec3 Closest_Planet_Position{0.0f};
    static inline float Closest_Planet_Surface_Dist = 0.0f;

    eng::Ref<eng::Text> nameText;

    // Moves the selection by count (+1 next, -1 previous) with wrap-around.
    void Switch_Planet(int count);
    void Find_Closest_Planet_By_Distance();
    // The planet pulling hardest; not used by the stages.
    void Find_Closest_Planet_By_Gravity();

    void awake() override;
    void update() override;

    const std::vector<Planet_Gravity_CS*>& planets() const { return planetScripts; }
    int selected_index() const { return selectedPlanetIndex; }

    template <class D>
    static void describe(D& d) {
        d.field("nameText", &Planet_Manager_CS::nameText);
        d.op("Switch_Planet", &Planet_Manager_CS::Switch_Planet);
    }

private:
    bool selected_body_position(eng::Vec3& out) const;

    std::vector<Planet_Gravity_CS*> planetScripts;
    int selectedPlanetIndex = 0;
};
