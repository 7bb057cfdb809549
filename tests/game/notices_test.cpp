// Brief notices on the stage's HUD: what each action that shows nothing else says, from which
// frame, in which language, and that it goes again.

#include <gtest/gtest.h>

#include "Scripts/UI_Notice_CS.h"
#include "engine/input/script.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

struct Shown {
    std::string text;
    eng::Font font = eng::Font::Sans;
};

// Blue Marble played headless with the script's lines for `frames` frames: the notice shown
// at the end.
Shown play(const std::string& lines, int frames, const std::string& language = "English") {
    test::HeadlessEngine headless(7);
    headless.world().input().system_language = language;
    headless.load("blue_marble");
    eng::InputScript script;
    std::string error;
    EXPECT_TRUE(script.parse(lines, "notices", error)) << error;
    headless.play(script, frames);
    const eng::GameObject* text = headless.world().find("HUD/Notice/Notice_Text");
    EXPECT_NE(text, nullptr);
    if (!text)
        return {};
    const auto* t = text->get_component<eng::Text>();
    const auto* backdrop = headless.world().find("HUD/Notice")->get_component<eng::Image>();
    EXPECT_EQ(backdrop->enabled(), !t->text.empty()) << "the backdrop goes with the text";
    return {t->text, t->font};
}

TEST(Notices, EachSilentActionSaysWhatItDid) {
    struct Case {
        const char* name;
        const char* lines;
        int frames;
        const char* shown;
    };
    // A tap presses in its frame and releases (clicks) in the next; a notice asked for in a
    // frame shows from the frame after.
    const Case cases[] = {
        {"Camera with no craft", "10 tap Camera_Button\n", 12, "Launch a craft to follow it"},
        {"Camera with a craft follows it", "10 tap Launch_Button\n60 tap Camera_Button\n", 63, ""},
        {"the screenshot key: not in the shot itself", "10 key o\n", 11, ""},
        {"the screenshot key: from the next frame", "10 key o\n", 12, "Screenshot saved"},
        {"a rewind after 20 s", "1200 tap Rewind_Button\n", 1203, "Rewound 10 s"},
        {"a rewind before 10 s goes to the start", "300 tap Rewind_Button\n", 303, "Rewound 5 s"},
        {"another planet while following a craft",
         "10 tap Launch_Button\n60 tap Camera_Button\n100 key e\n", 102,
         "Moon selected: Camera to go there"},
        {"another planet in planet view: the camera goes there", "100 key e\n", 102, ""},
        {"gone after 2.4 s", "10 tap Camera_Button\n", 12 + 145, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(c.lines, c.frames).text, c.shown);
    }
}

TEST(Notices, AJapaneseSystemReadsThemInJapanese) {
    const Shown shot = play("10 key o\n", 12, "Japanese");
    EXPECT_EQ(shot.text, "スクリーンショットを保存しました");
    EXPECT_EQ(shot.font, eng::Font::Japanese);
    EXPECT_EQ(play("1200 tap Rewind_Button\n", 1203, "Japanese").text, "10秒戻しました");
    EXPECT_EQ(play("10 key o\n", 12, "German").text, "Screenshot saved");
}

TEST(Notices, ComposeAndWholeSeconds) {
    EXPECT_EQ(UI_Notice_CS::Compose("Rewound {0} s", "10"), "Rewound 10 s");
    EXPECT_EQ(UI_Notice_CS::Compose("no marker", "10"), "no marker");
    EXPECT_EQ(UI_Notice_CS::Whole_Seconds(9.983), "10");
    EXPECT_EQ(UI_Notice_CS::Whole_Seconds(-1.0), "0");
    EXPECT_EQ(UI_Notice_CS::Whole_Seconds(std::nan("")), "0");
}

}  // namespace
