// Worlds drawn with made surfaces, judged in pixels: a large world's outline is round, the
// sunlit side keeps its colours under bloom, air glows along the limb (and an airless world
// has none), a seed always gives the same picture and another seed another one, and the GL ES
// shaders draw what the desktop ones do.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/offscreen.h"

namespace {

using eng::Vec3;

// A world of radius 1 at the origin, seen from -Z.
eng::MeshRenderer* world(test::Offscreen& view, eng::SurfaceKind kind, int seed = 1) {
    eng::MeshRenderer* m = view.body(eng::MeshShape::Sphere, {0, 0, 0}, 2.0f);
    m->surface = kind;
    m->surfaceSeed = seed;
    return m;
}

// Screen radius in pixels of a sphere of `radius` seen from `distance` with a vertical field of
// view `fov` on a screen `height` pixels high (the outline of a sphere centred on the view).
float outline_radius(float radius, float distance, float fov, int height) {
    const float f = static_cast<float>(height) * 0.5f / std::tan(fov * 0.5f * eng::kDeg2Rad);
    return f * radius / std::sqrt(distance * distance - radius * radius);
}

struct OutlineCase {
    const char* name;
    float distance;  // from the world's centre; the world's radius is 1
};

class RoundOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(RoundOutline, HasNoCornersBeyondAPixel) {
    const OutlineCase& c = GetParam();
    test::Offscreen view(1280, 720);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -c.distance});
    view.sun({0.3f, -0.2f, 1.0f});
    eng::MeshRenderer* m = world(view, eng::SurfaceKind::Rocky);
    m->emission = {0.35f, 0.35f, 0.35f, 1};  // the limb stays bright enough to find
    view.frame();
    view.save(std::string("outline_") + c.name);
    const Vec3 centre = camera->world_to_screen_point({0, 0, 0});
    const float expected = outline_radius(1.0f, c.distance, camera->fieldOfView, 720);
    float worst = 0.0f;
    for (int i = 0; i < 360; ++i) {
        const float a = static_cast<float>(i) * eng::kDeg2Rad;
        const Vec3 step(std::cos(a), std::sin(a), 0.0f);
        // The farthest point along the ray still on the world, a quarter pixel at a time.
        float edge = 0.0f;
        for (float r = expected - 6.0f; r < expected + 6.0f; r += 0.25f) {
            const Vec3 p = centre + step * r;
            if (view.pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)))
                    .sum() > 150)
                edge = r;
        }
        worst = std::max(worst, std::abs(edge - expected));
    }
    EXPECT_LE(worst, 1.5f) << "outline radius " << expected << " px";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundOutline,
                         ::testing::Values(OutlineCase{"FillingTheScreen", 2.25f},
                                           OutlineCase{"Middling", 12.0f},
                                           OutlineCase{"Small", 40.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlanetSurface, TheSunlitSideIsNotBurntToWhiteUnderBloom) {
    test::Offscreen view(640, 360);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -3.2f});
    view.sun({0.1f, -0.1f, 1.0f}, 1.6f);  // from behind the camera, harder than any stage's
    view.bloom(0.8f, 1.0f);
    eng::MeshRenderer* m = world(view, eng::SurfaceKind::Terran, 4);
    m->seaLevel = 0.3f;  // mostly land, with bright ice
    m->iceCaps = 0.2f;
    m->atmosphere = 0.04f;
    view.frame();
    view.save("not_burnt");
    ASSERT_TRUE(view.renderer().stats().bloom);
    const Vec3 centre = camera->world_to_screen_point({0, 0, 0});
    const float radius = outline_radius(1.0f, 3.2f, camera->fieldOfView, 360);
    int clipped = 0, disc = 0, coloured = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centre.x;
            const float dy = static_cast<float>(y) + 0.5f - centre.y;
            if (dx * dx + dy * dy > (0.85f * radius) * (0.85f * radius))
                continue;
            const test::Rgb p = view.pixel(x, y);
            ++disc;
            if (std::max({p.r, p.g, p.b}) >= 250)
                ++clipped;
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 25)
                ++coloured;
        }
    ASSERT_GT(disc, 10000);
    EXPECT_EQ(clipped, 0) << "of " << disc << " pixels of the sunlit disc";
    EXPECT_GT(coloured, disc / 2) << "the lit side keeps its colours";
    EXPECT_GT(view.pixel_at(centre).sum(), 150) << "and is lit";
}

TEST(PlanetSurface, AirGlowsAlongTheSunlitLimbAndAnAirlessWorldHasNoRim) {
    for (const float air : {0.05f, 0.0f}) {
        SCOPED_TRACE(air > 0.0f ? "with air" : "airless");
        test::Offscreen view(640, 360);
        ASSERT_TRUE(view.ready());
        eng::Camera* camera = view.camera({0, 0, -4});
        view.sun({-1.0f, 0.0f, 0.3f});  // from the right, a little from behind the camera
        eng::MeshRenderer* m = world(view, eng::SurfaceKind::Terran, 2);
        m->atmosphere = air;
        view.frame();
        view.save(air > 0.0f ? "air" : "airless");
        const Vec3 centre = camera->world_to_screen_point({0, 0, 0});
        const float radius = outline_radius(1.0f, 4.0f, camera->fieldOfView, 360);
        auto along = [&](float r) {
            return view.pixel(static_cast<int>(centre.x + r), static_cast<int>(centre.y));
        };
        int rim = 0;  // the brightest just outside the sunlit limb
        for (float r = radius + 1.0f; r < radius * 1.04f; r += 0.5f)
            rim = std::max(rim, along(r).sum());
        const int disc = along(radius * 0.9f).sum();
        const int darkLimb =
            view.pixel(static_cast<int>(centre.x - radius - 2.0f), static_cast<int>(centre.y))
                .sum();
        if (air > 0.0f) {
            EXPECT_GT(rim, disc) << "the rim outshines the disc beside it";
            EXPECT_GT(rim, 150);
            EXPECT_LT(darkLimb, rim / 4) << "no glow on the night side";
        } else {
            EXPECT_LT(rim, 12) << "nothing beyond an airless limb";
            EXPECT_GT(disc, 60);
        }
    }
}

// One frame of a world of the given seed on a fresh renderer (so its surface is made anew).
std::vector<unsigned char> picture(int seed, bool gles = false) {
    test::Offscreen view(240, 160, gles);
    if (!view.ready())
        return {};
    view.camera({0, 0, -3.5f});
    view.sun({0.5f, -0.3f, 1.0f});
    eng::MeshRenderer* m = world(view, eng::SurfaceKind::Terran, seed);
    m->atmosphere = 0.04f;
    view.frame();
    view.save("seed_" + std::to_string(seed) + (gles ? "_gles" : ""));
    return view.pixels();
}

int differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 8) {
                ++n;
                break;
            }
    return n;
}

TEST(PlanetSurface, OneSeedGivesOnePictureAndAnotherSeedAnother) {
    const auto first = picture(3), again = picture(3), other = picture(4);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, again);
    EXPECT_GT(differences(first, other), 240 * 160 / 10);
    // The GL ES shaders accept the same sources and draw the same world.
    const auto es = picture(3, /*gles=*/true);
    ASSERT_EQ(es.size(), first.size());
    EXPECT_LT(differences(es, first), 240 * 160 / 100);
}

TEST(PlanetSurface, OneSurfaceIsMadePerDistinctDescription) {
    test::Offscreen view(160, 90);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, -12});
    view.sun({0, 0, 1});
    eng::MeshRenderer* a = world(view, eng::SurfaceKind::Rocky, 5);
    eng::MeshRenderer* b = world(view, eng::SurfaceKind::Rocky, 5);
    eng::MeshRenderer* c = world(view, eng::SurfaceKind::Gas, 5);
    a->game_object().set_position({-3, 0, 0});
    c->game_object().set_position({3, 0, 0});
    b->craters = 0;  // the same as a's
    view.frame();
    EXPECT_EQ(view.renderer().stats().worlds, 3);
    EXPECT_EQ(view.renderer().stats().surfaces, 2);
    b->craters = 20;  // now a description of its own
    view.frame();
    EXPECT_EQ(view.renderer().stats().surfaces, 3);
    view.frame();
    EXPECT_EQ(view.renderer().stats().surfaces, 3) << "kept, not made again";
}

}  // namespace
