// A canvas drawn offscreen over the scene: buttons, a toggle group, a slider, a sprite, and
// English and Japanese text, changed by injected touches. With ORBIT_TEST_PICTURES=DIR the
// pictures are kept for a person to look at.

#include <gtest/gtest.h>
#include <stb_image_write.h>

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
    fs::path root = fs::temp_directory_path() / "orbit_ui_canvas_picture";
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
        std::string scene = uitest::kHudScene;
        // Add an image with that sprite to the HUD, 200 x 200 at the bottom-left corner.
        const std::string sprite = R"({"name": "Picture", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
             "sizeDelta": [200, 200]}, {"type": "Image", "sprite": "quads"}]},)";
        scene.insert(scene.find(R"({"name": "Launch_Button")"), sprite);
        std::ofstream(root / "scenes" / "hud.json") << scene;

        off = std::make_unique<test::Offscreen>(1280, 720);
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
        std::string error;
        ASSERT_TRUE(eng::load_scene(world, *content, "hud", error)) << error;
    }
    void TearDown() override {
        if (off && off->ready()) {
            off->world().clear();
            ui->shutdown_graphics();
            off->world().remove_system(ui.get());
        }
        ui.reset();
        off.reset();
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

}  // namespace
