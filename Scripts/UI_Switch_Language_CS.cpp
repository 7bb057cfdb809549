/*
 * Switches one text to its Japanese wording, size and font as its object wakes. The system
 * language must be in the world's input before then, since awake reads it once and leaves the text
 * untouched unless Japanese_Wanted agrees.
 */
#include "Scripts/UI_Switch_Language_CS.h"

#include <cmath>
#include <limits>

#include "Scripts/General_Settings_CS.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

std::string UI_Switch_Language_CS::With_Line_Breaks(const std::string& text,
                                                    const std::string& marker) {
    // An empty marker would match at every search without moving from forward, and the loop below
    // would never end.
    if (marker.empty())
        return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, from)) {
        out.append(text, from, at - from);
        out += '\n';
        from = at + marker.size();
    }
    // The tail after the last marker; when none was found, from is still 0 and this copies the
    // whole text.
    out.append(text, from, std::string::npos);
    return out;
}

bool UI_Switch_Language_CS::Japanese_Wanted(const std::string& systemLanguage) {
    return General_Settings_CS::Use_Japanese && systemLanguage == "Japanese";
}

void UI_Switch_Language_CS::awake() {
    if (!Japanese_Wanted(world().input().system_language))
        return;
    eng::Text* text = game_object().get_component<eng::Text>();
    if (!text)
        return;
    text->text = With_Line_Breaks(jpnText, "return");
    // Both values are worked out before either is stored, so size and spacing change together or
    // not at all.
    const float size = static_cast<float>(text->fontSize) * jpnScale;
    const float spacing = text->lineSpacing * jpnScale;
    // A scale that is not a number keeps the English size rather than making one up.
    if (std::isfinite(size) && std::isfinite(spacing) &&
        std::abs(size) < static_cast<float>(std::numeric_limits<int>::max())) {
        text->fontSize = static_cast<int>(size);  // toward zero: 20 x 0.85 gives 17
        text->lineSpacing = spacing;
    } else {
        eng::log("UI_Switch_Language_CS: '{}' keeps its size: the scale {} is not usable",
                 game_object().path(), jpnScale);
    }
    text->font = jpnFont;
}
