#pragma once
// Puts the Japanese text of one UI text in place of its English one, with its own font and a
// smaller size, when the system runs in Japanese (and Japanese texts are allowed). Acts once,
// when created; an object without a text is left alone.

#include <string>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Switch_Language_CS : public eng::Component {
public:
    // The marker "return" stands for a line break.
    std::string jpnText;
    eng::Font jpnFont = eng::Font::Japanese;
    // Factor for the font size (truncated) and the line spacing.
    float jpnScale = 0.85f;

    void awake() override;

    // The text with every `marker` replaced by a line break.
    static std::string With_Line_Breaks(const std::string& text, const std::string& marker);
    // Whether Japanese texts are shown on a system of that language.
    static bool Japanese_Wanted(const std::string& systemLanguage);

    template <class D>
    static void describe(D& d) {
        d.field("jpnText", &UI_Switch_Language_CS::jpnText);
        d.field("jpnFont", &UI_Switch_Language_CS::jpnFont);
        d.field("jpnScale", &UI_Switch_Language_CS::jpnScale);
    }
};
