// Lines: dashes laid out along the points, drawn a fixed number of pixels wide and hidden
// behind what stands in front; the mark drawn where it was put. And the predicted path of a
// craft on the Blue Marble stage, in planet view and body view, with its mark on the surface
// (kept as pictures with ORBIT_TEST_PICTURES=DIR).

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "engine/io/content.h"
#include "engine/render/line.h"
#include "tests/render/offscreen.h"
#include "tests/support/headless_engine.h"

namespace {

using eng::Vec3;

TEST(Line, DashesFollowTheLengthsAlongThePoints) {
    struct Case {
        const char* what;
        float dash, gap;
        std::vector<eng::Vec2> expected;
    };
    const Case cases[] = {
        {"solid", 0.0f, -1.0f, {{0, 10}}},
        {"gaps as long as the dashes", 3.0f, -1.0f, {{0, 3}, {6, 9}}},
        {"gaps of their own", 4.0f, 1.0f, {{0, 4}, {5, 9}}},
        {"the last dash cut at the end", 3.0f, 1.0f, {{0, 3}, {4, 7}, {8, 10}}},
        {"dashes too fine to see: solid", 0.001f, 0.001f, {{0, 10}}},
    };
    eng::World world;
    auto* line = world.create_object("Line")->add_component<eng::LineRenderer>();
    const Vec3 points[] = {{0, 0, 0}, {4, 0, 0}, {4, 6, 0}};  // two segments, 10 units
    line->set_points(points);
    std::vector<eng::Vec2> got;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->dashLength = c.dash;
        line->gapLength = c.gap;
        line->dashes(got);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-4f);
            EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-4f);
        }
    }
    const Vec3 bad[] = {{0, 0, 0}, {NAN, 0, 0}, {1, 0, 0}};
    line->set_points(bad);
    EXPECT_EQ(line->points().size(), 2u) << "non-finite points are left out";
    line->set_mark({0, NAN, 0});
    EXPECT_FALSE(line->has_mark());
}

TEST(Line, DrawnDashedThinAndBehindWhatStandsInFront) {
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -20});
    auto* line = view.world().create_object("Line")->add_component<eng::LineRenderer>();
    line->color = {0, 1, 0, 1};
    line->width = 3.0f;
    line->dashLength = 2.0f;
    const Vec3 points[] = {{-10, -3, 0}, {10, -3, 0}};
    line->set_points(points);
    line->markColor = {1, 0, 0, 1};
    line->markSize = 24.0f;
    line->set_mark({0, 4, 0});
    view.body(eng::MeshShape::Box, {7, -3, -5}, 3.0f, {0.2f, 0.2f, 0.8f, 1});  // hides x = 7
    view.sun({0, 0, 1});
    view.frame();
    view.save("line");

    auto green = [](test::Rgb c) { return c.g > 150 && c.r < 80 && c.b < 80; };
    int dashes = 0, gaps = 0;
    for (float x = -9.0f; x < 4.0f; x += 1.0f) {
        // The middle of each unit along the line: even units are dashes, odd ones gaps.
        const Vec3 s = camera->world_to_screen_point({x + 0.5f, -3, 0});
        const bool lit = green(view.pixel_at(s));
        const bool dash = static_cast<int>(std::floor((x + 10.0f) / 2.0f)) % 2 == 0;
        (lit == dash ? dashes : gaps) += 1;
        // Thin: a few pixels off the line there is nothing.
        EXPECT_FALSE(green(view.pixel_at(s + Vec3(0, 4, 0)))) << "at x = " << x;
    }
    EXPECT_EQ(gaps, 0) << "dashes and gaps where the lengths put them";
    EXPECT_FALSE(green(view.pixel_at(camera->world_to_screen_point({7.5f, -3, 0}))))
        << "the box in front hides the line";

    // The mark: a red ring around its point, empty in the middle.
    const Vec3 m = camera->world_to_screen_point({0, 4, 0});
    int red = 0;
    for (int a = 0; a < 16; ++a) {
        const float t = static_cast<float>(a) * 0.3927f;
        const test::Rgb c = view.pixel_at(m + Vec3(std::cos(t), std::sin(t), 0) * 9.6f);
        red += c.r > 100 && c.g < 60;
    }
    EXPECT_GE(red, 12);
    EXPECT_LT(view.pixel_at(m).r, 60) << "a ring, not a disc";
}

// The shipped stage: a craft falling onto the near side of the planet, its path on, seen
// from the planet view and then from the body view.
TEST(Line, ThePredictedPathAndItsMarkShowOnBlueMarble) {
    test::HeadlessEngine headless;  // (resets the game's statics)
    General_Settings_CS::Show_Predicted_Path = true;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    std::string error;
    auto window = test::open_offscreen_window(640, 360, error);
    ASSERT_TRUE(window) << error;
    eng::Renderer renderer(world, *window, {test::content_root()});
    headless.frames(2);
    eng::Camera* camera = eng::Camera::main(world);
    ASSERT_NE(camera, nullptr);

    // Between the planet and the camera, off to one side, falling toward the surface.
    const eng::GameObject& eye = camera->game_object();
    const Vec3 planet = world.find("Planet_Manager/Planet_Pivot/Blue_Marble")->position();
    const Vec3 toCamera = glm::normalize(eye.position() - planet);
    const Vec3 at = planet + 40.0f * eye.right() + 25.0f * eye.up() + 20.0f * toCamera;
    ASSERT_NE(test::coasting_craft(headless.engine(), at, -4.0f * eye.right() + 2.0f * eye.up()),
              nullptr);
    headless.frames(10);

    auto* prediction = world.find("Predicted_Path")->get_component<Path_Prediction_CS>();
    auto* line = world.find("Predicted_Path")->get_component<eng::LineRenderer>();
    ASSERT_EQ(prediction->path().end, Predicted_Path::End::Surface);
    ASSERT_TRUE(line->has_mark());
    std::vector<unsigned char> with, without;
    int w = 0, h = 0;
    auto picture = [&](std::vector<unsigned char>& px, const char* name) {
        renderer.render();
        ASSERT_TRUE(renderer.read_pixels(px, w, h));
        if (const char* dir = std::getenv("ORBIT_TEST_PICTURES"); dir && *dir) {
            stbi_flip_vertically_on_write(1);
            stbi_write_png((std::string(dir) + "/" + name + ".png").c_str(), w, h, 4, px.data(),
                           w * 4);
            stbi_flip_vertically_on_write(0);
        }
    };
    // Pixels that the line changes, at points along the path and around the mark.
    auto changed = [&](const Vec3& p) {
        const Vec3 s = camera->world_to_screen_point(p);
        const int x = std::clamp(static_cast<int>(s.x), 0, w - 1);
        const int y = std::clamp(static_cast<int>(s.y), 0, h - 1);
        const size_t i = static_cast<size_t>((y * w + x) * 4);
        return std::abs(int(with[i]) - int(without[i])) +
                   std::abs(int(with[i + 1]) - int(without[i + 1])) +
                   std::abs(int(with[i + 2]) - int(without[i + 2])) >
               60;
    };
    for (const char* view : {"path_planet_view", "path_body_view"}) {
        SCOPED_TRACE(view);
        picture(with, view);
        const std::vector<Vec3> points(line->points().begin(), line->points().end());
        const Vec3 mark = line->mark();
        line->clear_points();
        line->clear_mark();
        picture(without, "unused");
        int onPath = 0;
        for (size_t i = 0; i < points.size(); i += 4)
            onPath += changed(points[i]);
        EXPECT_GT(onPath, static_cast<int>(points.size() / 4 / 5)) << "the dashes show";
        const Vec3 s = camera->world_to_screen_point(mark);
        int ring = 0;
        for (int a = 0; a < 16; ++a) {
            const float angle = static_cast<float>(a) * 0.3927f;
            const Vec3 p = s + Vec3(std::cos(angle), std::sin(angle), 0) * 7.2f;
            const int x = std::clamp(static_cast<int>(p.x), 0, w - 1);
            const int y = std::clamp(static_cast<int>(p.y), 0, h - 1);
            const size_t i = static_cast<size_t>((y * w + x) * 4);
            ring += with[i] > without[i] + 40;
        }
        EXPECT_GE(ring, 8) << "the mark shows on the surface";
        // Over to the body view: the camera glides to the craft.
        General_Settings_CS::IsCameraButtonPressing = true;
        headless.frames(90);
        ASSERT_EQ(prediction->path().end, Predicted_Path::End::Surface);
    }
}

}  // namespace
