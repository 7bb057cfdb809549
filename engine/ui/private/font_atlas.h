#pragma once
// The glyph atlas the UI draws text with: Dear ImGui's font atlas holding DejaVu Sans
// ("sans") and IPA Gothic ("japanese"), each backed by the other for characters it lacks,
// baked at a few pixel sizes. Only characters that texts have asked for are baked (Latin is
// always there), so Japanese texts cost a few hundred glyphs rather than thousands; a new
// character makes the atlas rebuild before the next drawing. Each UI system has its own.

#include <bitset>
#include <string>
#include <string_view>

#include "engine/ui/widgets.h"

struct ImFont;
struct ImFontAtlas;

namespace eng {

class FontAtlas {
public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    static const char* file_of(Font font);  // the font file under /usr/share/fonts

    // Notes the characters of a UTF-8 text; true if any was not baked yet.
    bool request(std::string_view utf8);
    // Whether a request is waiting for a rebuild.
    bool dirty() const { return dirty_; }
    // Bakes every requested character; false (with the reason logged) if a font file is
    // missing. Bumps generation() so drawing knows to upload a new texture.
    bool build();
    int generation() const { return generation_; }

    ImFontAtlas* atlas();
    // The baked font nearest above a pixel size (or the largest).
    ImFont* font(Font font, float pixelSize) const;
    // After build: the glyph of a code point is in the font (not its fallback).
    bool has_glyph(Font font, unsigned codepoint) const;
    // After build: how many atlas pixels the glyph covers with ink (0 for a blank glyph).
    int glyph_ink(Font font, unsigned codepoint) const;

    static constexpr int kSizeCount = 3;
    static constexpr float kSizes[kSizeCount] = {18.0f, 32.0f, 56.0f};

private:
    std::bitset<0x10000> wanted_;
    std::bitset<0x10000> baked_;
    ImFontAtlas* atlas_ = nullptr;
    ImFont* fonts_[2][kSizeCount] = {};
    // The font files' bytes, read once; the atlas reads them without owning them.
    std::string fontData_[2];
    bool dirty_ = true;
    bool built_ = false;
    int generation_ = 0;
};

}  // namespace eng
