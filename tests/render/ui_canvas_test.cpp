// A canvas drawn offscreen over the scene: buttons, a toggle group, a slider, a sprite, and
// English and Japanese text, changed by injected touches. With ORBIT_TEST_PICTURES=DIR the
// pictures are kept for a person to look at.

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include "engine/ui/ui_system.h"
#include "tests/engine/ui_fixture.h"
#include "tests/render/offscreen.h"

namespace {

namespace fs = std::filesystem;
using eng::Vec2;

// Shows the immediate-mode "Shot" button every frame.
class ShotButton : public eng::Component {
public:
    void update() override { eng::immediate_button(world(), "Shot", {10, 10, 40, 20}); }
};

class UiCanvasPicture : public ::testing::Test {
protected:
    // Of this run alone: another run of the tests may be writing its own sprites.
    fs::path root =
        fs::temp_directory_path() / ("orbit_ui_canvas_picture_" + std::to_string(::getpid()));
    std::unique_ptr<test::Offscreen> off;
    std::unique_ptr<eng::ContentLibrary> content;
    std::unique_ptr<eng::UiSystem> ui;

    void SetUp() override {
        uitest::register_types();
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "sprites");
        // A 2 x 2 sprite: red, green over blue, white.
        const unsigned char px[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                      0,   0, 255, 255, 255, 255, 255, 255};
        stbi_write_png((root / "sprites" / "quads.png").c_str(), 2, 2, 4, px, 8);
        open(1280, 720);
    }
    // A window of that size with a UI system drawing over the renderer (any earlier one goes).
    void open(int width, int height) {
        close();
        off = std::make_unique<test::Offscreen>(width, height);
        ASSERT_TRUE(off->ready());
        eng::World& world = off->world();
        content = std::make_unique<eng::ContentLibrary>(root.string());
        world.provide<eng::ContentLibrary>(content.get());
        world.input().screen_width = off->renderer().screen_width();
        world.input().screen_height = off->renderer().screen_height();
        ui = std::make_unique<eng::UiSystem>(world);
        world.add_system(ui.get());
        world.provide<eng::UiSystem>(ui.get());
        ASSERT_TRUE(ui->init_graphics(off->window().glsl_version(), false));
        off->renderer().add_overlay([this](int, int) { ui->draw(); }, 100);
        off->camera({0, 0, -10});
    }
    void close() {
        if (off && off->ready()) {
            off->world().clear();
            ui->shutdown_graphics();
            off->world().remove_system(ui.get());
        }
        ui.reset();
        content.reset();
        off.reset();
    }
    void load(const std::string& scene) {
        std::ofstream(root / "scenes" / "s.json") << scene;
        std::string error;
        ASSERT_TRUE(eng::load_scene(off->world(), *content, "s", error)) << error;
    }
    // The HUD of the UI tests with a sprite added at the bottom-left corner.
    void load_hud() {
        std::string scene = uitest::kHudScene;
        // Add an image with that sprite to the HUD, 200 x 200 at the bottom-left corner.
        const std::string sprite = R"({"name": "Picture", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
             "sizeDelta": [200, 200]}, {"type": "Image", "sprite": "quads"}]},)";
        scene.insert(scene.find(R"({"name": "Launch_Button")"), sprite);
        load(scene);
    }
    struct Ink {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
    };
    // Where bright pixels are inside a rectangle (bottom-left origin).
    Ink ink(int x0, int y0, int x1, int y1) const {
        Ink k;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (off->pixel(x, y).sum() > 300) {
                    k.x0 = std::min(k.x0, x);
                    k.x1 = std::max(k.x1, x);
                    k.y0 = std::min(k.y0, y);
                    k.y1 = std::max(k.y1, y);
                }
        return k;
    }
    void TearDown() override {
        close();
        fs::remove_all(root);
    }
    void frame(const std::function<void(eng::InputState&)>& touch = {}) {
        off->world().input().begin_frame();
        if (touch)
            touch(off->world().input());
        off->frame();
    }
    // Pixels in a rectangle (bottom-left origin) brighter than a grey.
    int bright(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += off->pixel(x, y).sum() > 500;
        return n;
    }
    static void expect_colour(const test::Rgb& got, int r, int g, int b, const char* what) {
        EXPECT_NEAR(got.r, r, 6) << what;
        EXPECT_NEAR(got.g, g, 6) << what;
        EXPECT_NEAR(got.b, b, 6) << what;
    }
};

TEST_F(UiCanvasPicture, WidgetsTextsAndTouchesShowInThePicture) {
    ASSERT_NO_FATAL_FAILURE(load_hud());
    frame();
    frame();
    off->save("ui_canvas_start");
    expect_colour(off->pixel(160, 330), 51, 102, 230, "launch button");
    expect_colour(off->pixel(1100, 330), 230, 128, 51, "camera button");
    expect_colour(off->pixel(640, 610), 51, 255, 77, "check mark of the toggle that is on");
    expect_colour(off->pixel(640, 410), 77, 77, 77, "toggle that is off");
    expect_colour(off->pixel(460, 110), 77, 179, 255, "slider fill at 0.2");
    expect_colour(off->pixel(700, 110), 64, 64, 77, "slider track");
    // The sprite's first row is its top: red, green over blue, white.
    expect_colour(off->pixel(50, 150), 255, 0, 0, "sprite, top-left");
    expect_colour(off->pixel(150, 150), 0, 255, 0, "sprite, top-right");
    expect_colour(off->pixel(50, 50), 0, 0, 255, "sprite, bottom-left");
    // Text: white glyphs inside the title's rect, and the Japanese title's, none around them.
    EXPECT_GT(bright(20, 640, 520, 700), 400) << "English title drawn";
    EXPECT_GT(bright(840, 640, 1260, 700), 400) << "Japanese title drawn";
    EXPECT_GT(bright(170, 340, 310, 380), 100) << "button label drawn";
    EXPECT_EQ(bright(540, 640, 740, 700), 0) << "nothing between the titles";
    EXPECT_EQ(off->pixel(30, 700).sum(), 0) << "no immediate button yet";

    off->world().create_object("Shot")->add_component<ShotButton>();
    frame();
    off->save("ui_canvas_shot");
    EXPECT_GT(off->pixel(14, 700).b, 60) << "immediate button drawn 10 px from the top-left";
    EXPECT_GT(bright(12, 690, 48, 710), 10) << "its label";
    EXPECT_EQ(off->pixel(60, 700).sum(), 0) << "40 px wide";

    // A finger on the launch button darkens it while held; toggles and the slider follow touches.
    frame([](eng::InputState& in) {
        uitest::UiWorld::down(in, 0, {160, 330});
        uitest::UiWorld::down(in, 1, {640, 410});
        uitest::UiWorld::down(in, 2, {740, 110});
    });
    off->save("ui_canvas_held");
    expect_colour(off->pixel(160, 330), 40, 80, 179, "held button tinted");
    frame([](eng::InputState& in) {
        uitest::UiWorld::up(in, 0);
        uitest::UiWorld::up(in, 1);
        uitest::UiWorld::up(in, 2);
    });
    frame();
    off->save("ui_canvas_after");
    expect_colour(off->pixel(160, 330), 51, 102, 230, "released button");
    expect_colour(off->pixel(640, 410), 51, 255, 77, "tapped toggle now on");
    expect_colour(off->pixel(640, 610), 77, 77, 77, "the other toggle of the group off");
    expect_colour(off->pixel(700, 110), 77, 179, 255, "slider fill at 0.75");
    EXPECT_EQ(off->world().find("Recorder")->get_component<uitest::UiRecorder>()->count("launch"),
              1);
}

TEST_F(UiCanvasPicture, TextWrapsAlignsAndSpacesItsLines) {
    // Four texts, each alone in a quarter of the screen (rects given as left, bottom, size).
    const char* words = "one two three four five six seven eight";
    auto text = [](const char* name, int x, int y, int w, int h, const std::string& fields) {
        return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform",
            "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
               std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" +
               std::to_string(w) + ", " + std::to_string(h) +
               R"(]}, {"type": "Text", "fontSize": 30, )" + fields + "}]}";
    };
    load(
        std::string(
            R"({"format": 1, "objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [)") +
        text("Wrapped", 40, 380, 200, 300, std::string(R"("text": ")") + words + "\"") + "," +
        text("Spaced", 340, 380, 200, 300,
             std::string(R"("lineSpacing": 2, "text": ")") + words + "\"") +
        "," + text("Centred", 700, 400, 400, 200, R"("text": "Hi", "alignment": "MiddleCenter")") +
        "," +
        text("Corner", 700, 40, 500, 300, R"("text": "Low\nRight", "alignment": "LowerRight")") +
        "]}]}");
    frame();
    frame();
    off->save("ui_text_layout");

    const Ink wrapped = ink(0, 360, 300, 700);
    EXPECT_GE(wrapped.x0, 40);
    EXPECT_LE(wrapped.x1, 240) << "wrapped inside its 200-wide rect";
    EXPECT_GT(wrapped.height(), 3 * 30) << "on several lines";
    EXPECT_LE(wrapped.y1, 680) << "starting at the top of its rect";
    const Ink spaced = ink(300, 0, 600, 720);
    EXPECT_NEAR(static_cast<float>(spaced.height() - 30), 2.0f * (wrapped.height() - 30), 30.0f)
        << "twice the line spacing spreads the lines twice as far";

    const Ink centred = ink(700, 400, 1100, 600);
    EXPECT_NEAR((centred.x0 + centred.x1) * 0.5f, 900.0f, 4.0f);
    EXPECT_NEAR((centred.y0 + centred.y1) * 0.5f, 500.0f, 6.0f);

    const Ink corner = ink(700, 0, 1280, 360);
    EXPECT_NEAR(corner.x1, 1199, 4) << "right-aligned";
    EXPECT_NEAR(corner.y0, 40, 10) << "at the bottom of its rect";
    EXPECT_GT(corner.height(), 50) << "two lines";
}

// An image without a sprite draws its shape: the whole rect, a ring with an empty middle, an
// arrow whose tip points where its angle says.
TEST_F(UiCanvasPicture, ImagesDrawRectanglesRingsAndArrows) {
    auto image = [](const char* name, int x, int y, const std::string& fields) {
        return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "RectTransform",
            "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
               std::to_string(x) + ", " + std::to_string(y) +
               R"(], "sizeDelta": [200, 200]}, {"type": "Image", "color": [1, 1, 1, 1])" + fields +
               "}]}";
    };
    load(
        std::string(
            R"({"format": 1, "objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [)") +
        image("Flat", 40, 260, "") + "," + image("Ring", 340, 260, R"(, "shape": "Ring")") + "," +
        image("Right", 640, 260, R"(, "shape": "Arrow")") + "," +
        image("Up", 940, 260, R"(, "shape": "Arrow", "angle": 90)") + "]}]}");
    frame();
    frame();
    off->save("ui_image_shapes");

    EXPECT_GT(off->pixel(60, 280).sum(), 700) << "a rectangle fills its corner";
    EXPECT_LT(off->pixel(360, 280).sum(), 100) << "a ring leaves the corners";
    EXPECT_LT(off->pixel(440, 360).sum(), 100) << "and its middle";
    EXPECT_GT(off->pixel(440, 455).sum(), 700) << "its line runs along the rect's edge";
    EXPECT_GT(off->pixel(535, 360).sum(), 700);
    const Ink right = ink(640, 260, 840, 460);
    EXPECT_NEAR(right.x1, 839, 3) << "pointing right: the tip at the right edge";
    EXPECT_GE(right.x0, 665) << "the back short of the left edge";
    const Ink up = ink(940, 260, 1140, 460);
    EXPECT_NEAR(up.y1, 459, 3) << "pointing up: the tip at the top edge";
    EXPECT_GE(up.y0, 285);
    EXPECT_NEAR((up.x0 + up.x1) * 0.5f, 1040.0f, 3.0f);
}

TEST_F(UiCanvasPicture, SmallWindowsKeepTextLegible) {
    // A capital label of 19 canvas units (the size of a small HUD text) at the bottom-left.
    const char* scene =
        R"({"format": 1, "objects": [{"name": "C", "components": [{"type": "Canvas"}],
        "children": [{"name": "Label", "components": [{"type": "RectTransform",
          "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [10, 10],
          "sizeDelta": [300, 40]}, {"type": "Text", "text": "HHHH", "fontSize": 19}]}]}]})";
    struct Case {
        int w, h;
        int minCap;  // bright pixels from the capitals' foot to their top
    };
    // DejaVu's capitals stand 0.73 of the font size: 19 units at the 0.75 floor is 14 px, so
    // capitals 10 px high, whose bright core measures 9; without the floor 640 x 360 would
    // draw them 7 px high (a core of 5 or 6).
    const Case cases[] = {{1280, 720, 12}, {640, 360, 9}, {600, 900, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_NO_FATAL_FAILURE(open(c.w, c.h));
        ASSERT_NO_FATAL_FAILURE(load(scene));
        frame();
        frame();
        off->save("ui_text_" + std::to_string(c.w) + "x" + std::to_string(c.h));
        const Ink label = ink(0, 0, std::min(c.w, 400), std::min(c.h, 100));
        EXPECT_GE(label.height(), c.minCap) << "measured " << label.height();
        EXPECT_LE(label.height(), c.minCap + 2) << "the floor does not blow the text up";
    }
}

TEST_F(UiCanvasPicture, TwoUiSystemsEachDrawTheirOwnCanvases) {
    // A second window, world and UI system beside the fixture's, drawn in turns with it: each
    // UI draws with its own context, glyph atlas and textures.
    ASSERT_NO_FATAL_FAILURE(load_hud());
    auto second = std::make_unique<test::Offscreen>(640, 360);
    ASSERT_TRUE(second->ready());
    eng::ContentLibrary secondContent(root.string());
    second->world().provide<eng::ContentLibrary>(&secondContent);
    second->world().input().screen_width = 640;
    second->world().input().screen_height = 360;
    auto secondUi = std::make_unique<eng::UiSystem>(second->world());
    second->world().add_system(secondUi.get());
    ASSERT_TRUE(secondUi->init_graphics(second->window().glsl_version(), false));
    second->renderer().add_overlay([&secondUi](int, int) { secondUi->draw(); }, 100);
    second->camera({0, 0, -10});
    // The sprite over the left half, a text in the right half.
    std::ofstream(root / "scenes" / "second.json") << R"({"format": 1, "objects": [{"name": "C",
        "components": [{"type": "Canvas"}], "children": [
      {"name": "Picture", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
        "anchorMax": [0.5, 1], "sizeDelta": [0, 0]}, {"type": "Image", "sprite": "quads"}]},
      {"name": "Word", "components": [{"type": "RectTransform", "anchorMin": [0.5, 0],
        "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Second", "fontSize": 60, "alignment": "MiddleCenter"}]}]}]})";
    std::string error;
    ASSERT_TRUE(eng::load_scene(second->world(), secondContent, "second", error)) << error;

    for (int i = 0; i < 3; ++i) {
        frame();
        second->world().input().begin_frame();
        second->frame();
    }
    off->save("ui_two_first");
    second->save("ui_two_second");
    expect_colour(off->pixel(160, 330), 51, 102, 230, "first: launch button");
    EXPECT_GT(bright(20, 640, 520, 700), 400) << "first: its title";
    expect_colour(off->pixel(50, 150), 255, 0, 0, "first: its sprite");
    expect_colour(second->pixel(80, 270), 255, 0, 0, "second: the sprite, top-left");
    expect_colour(second->pixel(240, 90), 255, 255, 255, "second: the sprite, bottom-right");
    int text = 0;
    for (int y = 100; y < 260; ++y)
        for (int x = 340; x < 620; ++x)
            text += second->pixel(x, y).sum() > 500;
    EXPECT_GT(text, 300) << "second: its text, with its own glyph atlas";

    // The second goes first; the first draws on.
    second->window().make_current();
    second->world().clear();
    secondUi->shutdown_graphics();
    second->world().remove_system(secondUi.get());
    secondUi.reset();
    second.reset();
    frame();
    expect_colour(off->pixel(160, 330), 51, 102, 230, "first after the second is gone");
    EXPECT_GT(bright(20, 640, 520, 700), 400);
}

}  // namespace
