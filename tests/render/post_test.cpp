// Post effects: bloom on and off, the global switch, render scale and the post budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "tests/render/offscreen.h"

namespace {

struct Glow {
    test::Offscreen view{320, 180};
    eng::PostVolume* volume = nullptr;
    Glow() {
        view.camera({0, 0, -10});
        eng::MeshRenderer* m = view.body(eng::MeshShape::Sphere, {0, 0, 0}, 2.0f, {0, 0, 0, 1});
        m->emission = {1, 1, 1, 1};
        volume = view.bloom(0.8f, 1.0f);
    }
    // Light just outside the sphere's outline (the sphere is about 31 pixels across).
    long halo() const { return view.brightness(178, 80, 190, 100); }
};

// Both forms of the glow: two levels, and the one level a software rasteriser draws.
struct GlowForm {
    bool software;
    const char* name;
};
constexpr GlowForm kGlowForms[] = {{false, "two_levels"}, {true, "one_level"}};

TEST(Bloom, OnAndOffChangeThePicture) {
    for (const GlowForm& form : kGlowForms) {
        SCOPED_TRACE(form.name);
        Glow g;
        ASSERT_TRUE(g.view.ready());
        g.view.renderer().set_software_forms(form.software);
        g.view.frame();
        g.view.save(std::string("bloom_on_") + form.name);
        EXPECT_TRUE(g.view.renderer().stats().bloom);
        const long on = g.halo();
        const std::vector<unsigned char> withBloom = g.view.pixels();

        g.volume->bloomActive = false;
        g.view.frame();
        g.view.save("bloom_off");
        EXPECT_FALSE(g.view.renderer().stats().bloom);
        const long off = g.halo();
        EXPECT_GT(on, off + 12 * 20 * 30) << "a glow around the bright body";
        EXPECT_GT(g.view.count_differences(withBloom), 300);
        EXPECT_GT(g.view.pixel(160, 90).sum(), 740) << "the body itself stays white";

        // The pipeline's switch turns bloom off even with the volume's effect active.
        g.volume->bloomActive = true;
        g.view.renderer().settings().bloom = false;
        g.view.frame();
        EXPECT_FALSE(g.view.renderer().stats().bloom);
        EXPECT_EQ(g.halo(), off);
    }
}

// The one-level glow stands in for the two-level one: within half as much again either way at
// each distance from the body's edge, out to where the far level fades.
TEST(Bloom, OneLevelSpreadsItsLightAsTwoLevelsDo) {
    Glow g;
    ASSERT_TRUE(g.view.ready());
    // The body's edge lies about 15 pixels right of its centre (160, 90).
    auto ring = [&](int out) { return g.view.brightness(175 + out, 85, 178 + out, 95); };
    const int distances[] = {2, 6, 10, 14, 20};
    long glow[2][std::size(distances)] = {};
    for (int f = 0; f < 2; ++f) {
        g.view.renderer().set_software_forms(kGlowForms[f].software);
        g.view.frame();
        for (size_t d = 0; d < std::size(distances); ++d)
            glow[f][d] = ring(distances[d]);
    }
    for (size_t d = 0; d < std::size(distances); ++d) {
        SCOPED_TRACE(::testing::Message() << distances[d] << " pixels out");
        EXPECT_GT(glow[1][d] * 3, glow[0][d] * 2) << glow[0][d] << " " << glow[1][d];
        EXPECT_LT(glow[1][d] * 2, glow[0][d] * 3) << glow[0][d] << " " << glow[1][d];
    }
}

TEST(Bloom, StaysWithinTwoFullSizePostPasses) {
    Glow g;
    ASSERT_TRUE(g.view.ready());
    // At full scale the scene is drawn straight into the window, so only the bloom's own
    // passes remain; at a lower scale one more pass brings the scene up to the window.
    struct Case {
        float scale, least, most;
    };
    for (const GlowForm& form : kGlowForms) {
        g.view.renderer().set_software_forms(form.software);
        for (const Case& c : {Case{1.0f, 0.1f, 1.0f}, Case{0.5f, 1.0f, 2.0f}}) {
            g.view.renderer().settings().renderScale = c.scale;
            g.view.frame();
            EXPECT_LE(g.view.renderer().stats().postPasses, c.most) << form.name << c.scale;
            EXPECT_GE(g.view.renderer().stats().postPasses, c.least) << form.name << c.scale;
        }
    }
}

// The glow is added tile by tile (32 window pixels at full scale, 64 from the eighth level
// alone), only where there is some: a
// small bright body on or beside a tile's edge must glow alike on every side, with no seam.
TEST(Bloom, AGlowFadesAlikeOnEverySideOfATileEdge) {
    test::Offscreen view{320, 180};
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -10});
    view.bloom(0.8f, 1.0f);
    eng::MeshRenderer* m = view.body(eng::MeshShape::Sphere, {0, 0, 0}, 1.5f, {0, 0, 0, 1});
    m->emission = {1, 1, 1, 1};
    struct Case {
        float x, y;  // where the body stands on screen, in pixels from the bottom-left
    };
    const Case cases[] = {{128, 90}, {160, 96}, {97, 64}, {222, 127}, {64, 40}};
    for (const GlowForm& form : kGlowForms) {
        SCOPED_TRACE(form.name);
        view.renderer().set_software_forms(form.software);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "body at " << c.x << ", " << c.y);
            // 15.6 pixels a unit at the body's distance (60 degrees over 180 pixels, 10 units
            // away).
            const float perUnit = 90.0f / (10.0f * std::tan(glm::radians(30.0f)));
            m->game_object().set_position({(c.x - 160.0f) / perUnit, (c.y - 90.0f) / perUnit, 0});
            view.frame();
            const eng::Vec3 at = camera->world_to_screen_point(m->game_object().position());
            const int x = static_cast<int>(std::lround(at.x));
            const int y = static_cast<int>(std::lround(at.y));
            auto glow = [&](int dx, int dy) {
                return view.brightness(x + dx - 1, y + dy - 1, x + dx + 2, y + dy + 2);
            };
            for (int d : {16, 22, 28}) {
                SCOPED_TRACE(d);
                const long sides[4] = {glow(-d, 0), glow(d, 0), glow(0, -d), glow(0, d)};
                const long least = *std::min_element(std::begin(sides), std::end(sides));
                const long most = *std::max_element(std::begin(sides), std::end(sides));
                EXPECT_GT(least, 9 * 6) << "glow on every side " << sides[0] << " " << sides[1]
                                        << " " << sides[2] << " " << sides[3];
                EXPECT_LE(most, least * 2 + 9 * 6) << "no side cut short";
            }
        }
    }
}

// The renderer takes its cheaper trails on a rasteriser that draws on the CPU, and only there.
TEST(SoftwareRenderer, IsToldFromTheGlRendererName) {
    struct Case {
        const char* name;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"SwiftShader Device (LLVM 10.0.0)", true},
        {"Google SwiftShader", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.7, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::is_software_renderer(c.name), c.software) << (c.name ? c.name : "null");
}

TEST(RenderScale, SetsTheSceneTargetSize) {
    struct Case {
        float scale;
        int width, height;
    };
    const Case cases[] = {{1.0f, 320, 180}, {0.75f, 240, 135}, {0.5f, 160, 90},
                          {0.2f, 160, 90},  {3.0f, 320, 180},  {std::nanf(""), 320, 180}};
    Glow g;
    ASSERT_TRUE(g.view.ready());
    for (const Case& c : cases) {
        g.view.renderer().settings().renderScale = c.scale;
        g.view.frame();
        const eng::RenderStats& s = g.view.renderer().stats();
        EXPECT_EQ(s.internalWidth, c.width) << c.scale;
        EXPECT_EQ(s.internalHeight, c.height) << c.scale;
        // The picture still fills the window: the body is in the middle at every scale.
        EXPECT_EQ(g.view.width(), 320);
        EXPECT_GT(g.view.pixel(160, 90).sum(), 700) << c.scale;
    }
}

TEST(AntiAliasing, SamplesSmoothTheEdges) {
    test::Offscreen view(160, 90);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, -10});
    eng::MeshRenderer* box = view.body(eng::MeshShape::Box, {0, 0, 0}, 3.0f, {0, 0, 0, 1});
    box->emission = {1, 1, 1, 1};
    box->game_object().set_euler_angles({0, 0, 30});  // slanted edges
    auto partial = [&] {
        int n = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const int v = view.pixel(x, y).g;
                if (v > 30 && v < 225)
                    ++n;
            }
        return n;
    };
    view.frame();
    const int hard = partial();
    view.renderer().settings().antiAliasing = 4;
    view.frame();
    view.save("msaa4");
    EXPECT_GT(partial(), hard + 40) << "edge pixels between the body and the sky";
    // Shadow settings are kept for the game; they change nothing in the picture.
    const std::vector<unsigned char> before = view.pixels();
    view.renderer().settings().mainLightShadows = false;
    view.renderer().settings().shadowDistance = 5.0f;
    view.frame();
    EXPECT_EQ(view.count_differences(before, 0), 0);
}

}  // namespace
