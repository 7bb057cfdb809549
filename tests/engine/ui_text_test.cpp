// Texts and the glyph atlas: Japanese and Latin characters come out as glyphs with ink, built
// without a window; characters are baked as texts ask for them.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/ui/private/font_atlas.h"
#include "tests/engine/ui_fixture.h"

namespace {

std::vector<unsigned> codepoints(const std::string& utf8) {
    std::vector<unsigned> out;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        unsigned c = 0;
        p += ImTextCharFromUtf8(&c, p, end);
        out.push_back(c);
    }
    return out;
}

TEST(UiText, JapaneseTextProducesGlyphs) {
    eng::FontAtlas atlas;
    const std::string japanese = "軌道の砂場へようこそ、カタカナ！";
    atlas.request(japanese);
    ASSERT_TRUE(atlas.build());
    for (unsigned c : codepoints(japanese)) {
        EXPECT_TRUE(atlas.has_glyph(eng::Font::Japanese, c)) << std::hex << c;
        EXPECT_GT(atlas.glyph_ink(eng::Font::Japanese, c), 20)
            << "glyph U+" << std::hex << c << " is blank";
        // The sans font borrows them from the Japanese one rather than showing boxes.
        EXPECT_TRUE(atlas.has_glyph(eng::Font::Sans, c)) << std::hex << c;
    }
    for (unsigned c : codepoints("Satellite = 012 : Debris = 087")) {
        if (c == ' ')
            continue;
        EXPECT_GT(atlas.glyph_ink(eng::Font::Sans, c), 10) << static_cast<char>(c);
    }
}

TEST(UiText, CharactersAreBakedWhenATextAsksForThem) {
    eng::FontAtlas atlas;
    ASSERT_TRUE(atlas.build());
    const unsigned rare = 0x9F8D;  // a rare kanji nothing else asks for
    EXPECT_FALSE(atlas.has_glyph(eng::Font::Japanese, rare));
    const int generation = atlas.generation();
    EXPECT_TRUE(atlas.request("\xE9\xBE\x8D"));
    EXPECT_TRUE(atlas.dirty());
    EXPECT_FALSE(atlas.request("\xE9\xBE\x8D")) << "asked once is enough";
    ASSERT_TRUE(atlas.build());
    EXPECT_GT(atlas.generation(), generation);
    EXPECT_TRUE(atlas.has_glyph(eng::Font::Japanese, rare));
    EXPECT_GT(atlas.glyph_ink(eng::Font::Japanese, rare), 20);
    // Broken UTF-8 adds nothing and does not crash.
    atlas.request(std::string("\xE9\xBE", 2));
    atlas.request(std::string("\xFF\xFE\x00", 3));
}

TEST(UiText, BakedSizesCoverSmallAndLargeText) {
    eng::FontAtlas atlas;
    ASSERT_TRUE(atlas.build());
    for (float size : {8.0f, 17.0f, 28.0f, 40.0f, 90.0f}) {
        ImFont* f = atlas.font(eng::Font::Sans, size);
        ASSERT_NE(f, nullptr);
        // The nearest baked size at or above the text (the largest for very big text).
        if (size <= eng::FontAtlas::kSizes[eng::FontAtlas::kSizeCount - 1]) {
            EXPECT_GE(f->FontSize, size * 0.9f);
        }
    }
}

class UiTexts : public uitest::UiWorld {};

TEST_F(UiTexts, TextFieldsFromAScene) {
    load();
    const eng::Text& jp = widget<eng::Text>("HUD/Title_Jp");
    EXPECT_EQ(jp.text, "軌道の砂場へようこそ");
    EXPECT_EQ(jp.font, eng::Font::Japanese);
    EXPECT_EQ(jp.fontSize, 34);
    EXPECT_EQ(jp.alignment, eng::TextAnchor::UpperRight);
    const eng::Text& label = widget<eng::Text>("HUD/Launch_Button/Label");
    EXPECT_EQ(label.alignment, eng::TextAnchor::MiddleCenter);
    EXPECT_FALSE(label.raycastTarget) << "labels let touches through to their button";
    // Every text can be listed with its string, as the state dump does.
    std::vector<std::string> texts;
    for (eng::Text* t : world.find_components<eng::Text>(true))
        texts.push_back(t->game_object().path() + "=" + t->text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "HUD/Title=Orbit Sandbox"), texts.end());
}

}  // namespace
