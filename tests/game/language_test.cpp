// Japanese texts on a Japanese system: the text, its line breaks, font and size.

#include <gtest/gtest.h>

#include <limits>

#include "Scripts/General_Settings_CS.h"
#include "Scripts/UI_Switch_Language_CS.h"
#include "tests/support/headless_engine.h"

namespace {

// Checks how UI_Switch_Language_CS swaps a label's text for its Japanese one. The fixture builds a
// label in a headless world, and the tests read the text, font, size and line spacing straight
// after its created calls, with no frame run in between. The system language and
// General_Settings_CS::Use_Japanese therefore have to be set before the label is made. The marker
// replacement is also tested by itself, as a static function that needs no world.
struct Language : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();

    // A label "Launch" at size 20 that has a Japanese text; created on a system of `language`.
    eng::Text* label(const std::string& language, float scale = 0.85f) {
        world.input().system_language = language;
        // Created calls are held back so that the text, size, spacing and Japanese fields below
        // are filled in before the component acts on them.
        eng::GameObject* o = world.create_object("Label", nullptr, /*deferCreatedCalls=*/true);
        auto* text = o->add_component<eng::Text>();
        text->text = "Launch";
        text->fontSize = 20;
        text->lineSpacing = 1.2f;
        auto* jp = o->add_component<UI_Switch_Language_CS>();
        jp->jpnText = "発射returnボタン";
        jp->jpnScale = scale;
        world.finish_construction(*o);  // its created calls, as a scene load runs them
        return text;
    }
};

TEST_F(Language, JapaneseOnlyOnAJapaneseSystemThatAllowsIt) {
    struct Case {
        const char* language;
        bool useJapanese;
        bool switched;
    };
    const Case cases[] = {
        {"English", true, false},
        {"Japanese", false, false},
        {"Unknown", true, false},
        {"Japanese", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.useJapanese ? ", allowed" : ", not allowed"));
        // Static, so it is set anew for each case before label() runs the created calls that
        // depend on it.
        General_Settings_CS::Use_Japanese = c.useJapanese;
        const eng::Text* text = label(c.language);
        if (c.switched) {
            EXPECT_EQ(text->text, "発射\nボタン") << "\"return\" is a line break";
            EXPECT_EQ(text->fontSize, 17) << "20 x 0.85, truncated";
            EXPECT_FLOAT_EQ(text->lineSpacing, 1.2f * 0.85f);
            EXPECT_EQ(text->font, eng::Font::Japanese);
        } else {
            EXPECT_EQ(text->text, "Launch");
            EXPECT_EQ(text->fontSize, 20);
            EXPECT_FLOAT_EQ(text->lineSpacing, 1.2f);
            EXPECT_EQ(text->font, eng::Font::Sans);
        }
    }
    // The flag outlives this fixture, so it is left at true whatever case comes last in the table.
    General_Settings_CS::Use_Japanese = true;
}

TEST_F(Language, AnObjectWithoutTextOrAScaleThatIsNoNumber) {
    world.input().system_language = "Japanese";
    auto* bare = world.create_object("Bare")->add_component<UI_Switch_Language_CS>();
    EXPECT_NE(bare, nullptr) << "no text: nothing to change, nothing fails";

    // Capture starts after the bare object, so the single line expected below belongs to the label
    // with the NaN scale.
    test::LogCapture log;
    // A bad scale spoils only the scaling: the text is still switched, while size 20 and spacing
    // 1.2 stay unmultiplied.
    const eng::Text* text = label("Japanese", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(text->text, "発射\nボタン");
    EXPECT_EQ(text->fontSize, 20) << "keeps its size";
    EXPECT_FLOAT_EQ(text->lineSpacing, 1.2f);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(LineBreakMarkers, EveryMarkerBecomesALineBreak) {
    struct Case {
        const char* text;
        const char* marker;
        const char* shown;
    };
    // Only the marker itself is replaced: spaces around it stay, adjacent markers give one break
    // each, and a partial marker such as "retur" is left alone.
    const Case cases[] = {
        {"one return two", "return", "one \n two"},
        {"areturnbreturnc", "return", "a\nb\nc"},
        {"returnreturn", "return", "\n\n"},
        {"a/returnb", "/return", "a\nb"},  // the stage menu's marker
        {"a/returnb", "return", "a/\nb"},  // the plain marker leaves the slash
        {"no marker here", "return", "no marker here"},
        {"retur", "return", "retur"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI_Switch_Language_CS::With_Line_Breaks(c.text, c.marker), c.shown) << c.text;
}

}  // namespace
