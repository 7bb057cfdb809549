/*
 * Texts hand their characters to a growing set, and a build bakes that whole set into one ImGui
 * atlas for both fonts at each size. A character new to the set raises the dirty flag, and a later
 * build lowers it again, whether it succeeds or not. Lookups read the font pointers of the last
 * build. Each build clears the atlas first, so an ImFont pointer obtained earlier must not be used
 * after it.
 */
#include "engine/ui/private/font_atlas.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/io/files.h"

namespace eng {

namespace {
// A font file is read as every file is (files.h); the shipped ones are a few megabytes.
constexpr size_t kMaxFontFileBytes = 64u << 20;
}  // namespace

FontAtlas::FontAtlas() {
    // Printable ASCII and Latin-1 are always baked; the rest comes from the texts.
    for (unsigned c = 0x20; c < 0x7F; ++c)
        wanted_.set(c);
    for (unsigned c = 0xA0; c <= 0xFF; ++c)
        wanted_.set(c);
    wanted_.set(0x2026);  // ellipsis
    wanted_.set(0xFFFD);  // replacement character
}

const char* FontAtlas::file_of(Font font) {
    return font == Font::Japanese ? "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
                                  : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Newness is judged against the wanted set, not the baked one: asking twice for the same character
// before a build gives true, then false, while dirty_ stays set.
bool FontAtlas::request(std::string_view utf8) {
    stage_memory::Outside outside;  // the glyphs outlive any stage
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    bool added = false;
    while (p < end) {
        unsigned int c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0)
            break;
        p += n;
        if (c < 0x20 || c >= 0x10000)
            continue;  // controls; ImGui keeps 16-bit characters
        if (!wanted_.test(c)) {
            wanted_.set(c);
            added = true;
        }
    }
    if (added)
        dirty_ = true;
    return added;
}

// The body runs before the members are destroyed, so fontData_ still holds the bytes the atlas
// points into.
FontAtlas::~FontAtlas() {
    if (atlas_)
        IM_DELETE(atlas_);
}

ImFontAtlas* FontAtlas::atlas() {
    if (!atlas_)
        atlas_ = IM_NEW(ImFontAtlas)();
    return atlas_;
}

bool FontAtlas::build() {
    stage_memory::Outside outside;
    ImFontAtlas* a = atlas();
    a->Clear();
    for (auto& row : fonts_)
        for (ImFont*& f : row)
            f = nullptr;
    built_ = false;

    const char* files[2] = {file_of(Font::Sans), file_of(Font::Japanese)};
    for (int f = 0; f < 2; ++f) {
        std::string error;
        if (fontData_[f].empty() &&
            !read_regular_file(files[f], kMaxFontFileBytes, fontData_[f], error)) {
            log("UI font missing: {} (install fonts-dejavu-core and fonts-ipafont-gothic)", error);
            // Lowered on failure too, so a missing file is not tried again until a new character
            // is requested. The font pointers stay null meanwhile.
            dirty_ = false;
            return false;
        }
    }

    ImFontGlyphRangesBuilder builder;
    // Starts at 1 because a zero ends ImGui's range list.
    for (unsigned c = 1; c < 0x10000; ++c)
        if (wanted_.test(c))
            builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);

    for (int f = 0; f < 2; ++f) {
        for (int s = 0; s < kSizeCount; ++s) {
            // Each font first, the other one merged in for the characters it lacks.
            for (int part = 0; part < 2; ++part) {
                ImFontConfig config;
                config.OversampleH = kSizes[s] < 24.0f ? 2 : 1;
                config.OversampleV = 1;
                config.PixelSnapH = false;
                // Merging adds to the font added just before, so part 1 must directly follow part
                // 0 of the same size.
                config.MergeMode = part == 1;
                // The bytes belong to fontData_ and serve several fonts and later builds; the
                // atlas must not free them.
                config.FontDataOwnedByAtlas = false;
                std::string& data = fontData_[part == 0 ? f : 1 - f];
                ImFont* font = a->AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()),
                                                       kSizes[s], &config, ranges.Data);
                if (part == 0)
                    fonts_[f][s] = font;
            }
        }
    }
    // The ranges must live until the atlas is built.
    const bool ok = a->Build();
    dirty_ = false;
    if (!ok) {
        log("UI font atlas could not be built");
        return false;
    }
    baked_ = wanted_;
    built_ = true;
    ++generation_;
    return true;
}

ImFont* FontAtlas::font(Font font, float pixelSize) const {
    const int f = font == Font::Japanese ? 1 : 0;
    for (int s = 0; s < kSizeCount; ++s)
        if (kSizes[s] >= pixelSize * 0.9f)
            return fonts_[f][s];
    return fonts_[f][kSizeCount - 1];
}

bool FontAtlas::has_glyph(Font font, unsigned codepoint) const {
    if (!built_ || codepoint >= 0x10000)
        return false;
    // All sizes are baked from the same files and ranges, so the smallest answers for every one.
    const ImFont* f = fonts_[font == Font::Japanese ? 1 : 0][0];
    return f && f->FindGlyphNoFallback(static_cast<ImWchar>(codepoint)) != nullptr;
}

int FontAtlas::glyph_ink(Font font, unsigned codepoint) const {
    if (!has_glyph(font, codepoint))
        return 0;
    const ImFont* f = fonts_[font == Font::Japanese ? 1 : 0][kSizeCount - 1];
    const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(codepoint));
    if (!g || !atlas_->TexPixelsAlpha8)
        return 0;
    const int w = atlas_->TexWidth;
    const int h = atlas_->TexHeight;
    // Texture coordinates run from 0 to 1; times the atlas size they give the glyph's pixel box.
    const int x0 = static_cast<int>(g->U0 * w), x1 = static_cast<int>(g->U1 * w);
    const int y0 = static_cast<int>(g->V0 * h), y1 = static_cast<int>(g->V1 * h);
    int ink = 0;
    for (int y = y0; y < y1 && y < h; ++y)
        for (int x = x0; x < x1 && x < w; ++x)
            ink += atlas_->TexPixelsAlpha8[y * w + x] > 64;
    return ink;
}

}  // namespace eng
