// The made surfaces themselves (no GL): the same description always gives the same maps,
// the sea covers the share of the ground it is asked to, normals point out of the ground, and
// unusable values are made usable instead of reaching the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/surface.h"

namespace {

using eng::SurfaceDesc;
using eng::SurfaceKind;
using eng::Vec3;

// The sea and normal tests walk all six cube faces of 32 x 32 maps, where texel (i, j) starts at
// byte (j * 32 + i) * 4 of its face. The fourth albedo byte marks open water, and the first three
// relief bytes hold a packed normal. Both walks use coordinate to turn a texel index into a place
// on the face. The other tests compare whole maps, or check the description, the face directions
// and the kind names without looking at texels.
constexpr int kSize = 32;

// Centre of texel i on a face that spans -1 to 1: index 0 gives -0.96875 and index 31 gives
// 0.96875, so the edges themselves are never sampled.
float coordinate(int i) {
    return (static_cast<float>(i) + 0.5f) / kSize * 2.0f - 1.0f;
}

// Share of the sphere (by solid angle) whose texels are open water.
float wet_share(const eng::SurfaceMaps& maps) {
    double wet = 0.0, all = 0.0;
    for (int f = 0; f < 6; ++f)
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                const float s = coordinate(i), t = coordinate(j);
                // Texels near a face's corners cover less of the sphere than those at its middle:
                // the weight is about 1 at the centre and nears 0.19 at a corner. The texel's
                // constant area is left out because it cancels in the division.
                const double w = 1.0 / std::pow(1.0 + s * s + t * t, 1.5);
                all += w;
                // Any value but zero counts the texel as fully wet.
                if (maps.albedo[static_cast<size_t>(f)]
                               [static_cast<size_t>((j * kSize + i) * 4 + 3)])
                    wet += w;
            }
    return static_cast<float>(wet / all);
}

SurfaceDesc desc(SurfaceKind kind, int seed = 1) {
    SurfaceDesc d;
    d.kind = kind;
    d.seed = seed;
    return d;
}

TEST(Surface, TheSameDescriptionGivesTheSameMapsAndAnotherSeedOthers) {
    for (const SurfaceKind kind : {SurfaceKind::Terran, SurfaceKind::Desert, SurfaceKind::Ice,
                                   SurfaceKind::Rocky, SurfaceKind::Gas}) {
        SCOPED_TRACE(std::string(eng::surface_kind_name(kind)));
        SurfaceDesc d = desc(kind, 9);
        // Asks for craters so that their placement has to repeat too, for the kinds that show
        // them.
        d.craters = 30;
        const eng::SurfaceMaps a = eng::generate_surface(d, kSize);
        const eng::SurfaceMaps b = eng::generate_surface(d, kSize);
        EXPECT_EQ(a.albedo, b.albedo);
        EXPECT_EQ(a.relief, b.relief);
        d.seed = 10;
        // Only albedo is compared, since a gas surface has almost flat normals under any seed.
        EXPECT_NE(eng::generate_surface(d, kSize).albedo, a.albedo);
    }
}

TEST(Surface, TheSeaCoversTheShareItIsGiven) {
    struct Case {
        SurfaceKind kind;
        float seaLevel;
        float lo, hi;
    };
    // Middle sea levels get a tolerance, but 0 and 1 must come out exactly. Full cover can equal 1
    // because both sums then add the same weights in the same order.
    const Case cases[] = {
        {SurfaceKind::Terran, 0.3f, 0.25f, 0.35f},  {SurfaceKind::Terran, 0.7f, 0.65f, 0.75f},
        {SurfaceKind::Desert, 0.05f, 0.02f, 0.09f}, {SurfaceKind::Terran, 0.0f, 0.0f, 0.0f},
        {SurfaceKind::Terran, 1.0f, 1.0f, 1.0f},    {SurfaceKind::Rocky, 0.5f, 0.0f, 0.0f},
        {SurfaceKind::Gas, 0.5f, 0.0f, 0.0f},  // dark plains and storms are dry
    };
    for (const Case& c : cases) {
        SurfaceDesc d = desc(c.kind, 3);
        d.seaLevel = c.seaLevel;
        // Ice would hide part of the sea and lower the measured share.
        d.iceCaps = 0.0f;
        const float share = wet_share(eng::generate_surface(d, kSize));
        EXPECT_GE(share, c.lo) << eng::surface_kind_name(c.kind) << " sea level " << c.seaLevel;
        EXPECT_LE(share, c.hi) << eng::surface_kind_name(c.kind) << " sea level " << c.seaLevel;
    }
    // Polar ice lies over the sea.
    SurfaceDesc d = desc(SurfaceKind::Terran, 3);
    d.seaLevel = 1.0f;
    // The caps take 0.2 of the sphere's area, which leaves 0.8 of it wet.
    d.iceCaps = 0.2f;
    EXPECT_NEAR(wet_share(eng::generate_surface(d, kSize)), 0.8f, 0.04f);
}

TEST(Surface, NormalsPointOutOfTheGround) {
    for (const SurfaceKind kind : {SurfaceKind::Terran, SurfaceKind::Rocky, SurfaceKind::Gas}) {
        SurfaceDesc d = desc(kind, 2);
        d.craters = 40;
        d.relief = 1.0f;
        const eng::SurfaceMaps maps = eng::generate_surface(d, kSize);
        float flattest = 1.0f;
        for (int f = 0; f < 6; ++f)
            for (int j = 0; j < kSize; ++j)
                for (int i = 0; i < kSize; ++i) {
                    const uint8_t* p = &maps.relief[static_cast<size_t>(f)]
                                                   [static_cast<size_t>((j * kSize + i) * 4)];
                    // Unpacks bytes 0 to 255 into -1 to 1. One byte step is about 0.008, so the
                    // length check has to allow for rounding.
                    const Vec3 n = Vec3(p[0], p[1], p[2]) / 127.5f - 1.0f;
                    ASSERT_NEAR(glm::length(n), 1.0f, 0.03f);
                    // Keeps the smallest cosine between normal and outward direction, which
                    // belongs to the steepest texel. The limit 0.3 allows a tilt of about 72
                    // degrees, 0.99 only about 8.
                    flattest = std::min(
                        flattest,
                        glm::dot(n, eng::cube_face_direction(f, coordinate(i), coordinate(j))));
                }
        if (kind == SurfaceKind::Gas)
            EXPECT_GT(flattest, 0.99f) << "a gas giant has no relief";
        else
            EXPECT_GT(flattest, 0.3f) << eng::surface_kind_name(kind);
    }
}

TEST(Surface, UnusableValuesAreMadeUsable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SurfaceDesc d = desc(SurfaceKind::Terran);
    // One NaN component sends the whole colour back to its default, while finite components
    // outside 0 to 1 are clamped one by one: 2 becomes 1 and -1 becomes 0.
    d.sea = {nan, 0.2f, 0.3f};
    d.land = {2.0f, -1.0f, 0.5f};
    d.seaLevel = nan;
    d.iceCaps = 5.0f;
    // Infinity is replaced by the default, not clamped to the nearest limit as the finite 5 for
    // iceCaps is.
    d.relief = -std::numeric_limits<float>::infinity();
    d.craters = -3;
    const SurfaceDesc s = d.sanitized();
    const SurfaceDesc defaults;
    EXPECT_EQ(s.sea, defaults.sea);
    EXPECT_EQ(s.land, Vec3(1.0f, 0.0f, 0.5f));
    EXPECT_EQ(s.seaLevel, defaults.seaLevel);
    EXPECT_EQ(s.iceCaps, 1.0f);
    EXPECT_EQ(s.relief, defaults.relief);
    EXPECT_EQ(s.craters, 0);
    // The maps of a bad description are those of its usable form.
    EXPECT_EQ(eng::generate_surface(d, 16).albedo, eng::generate_surface(s, 16).albedo);
    EXPECT_TRUE(s == d.sanitized());
    // A strict ordering may not place a value before itself; ordered containers and sorting rely
    // on that.
    EXPECT_FALSE(s < s);
}

TEST(Surface, FaceEdgesMeet) {
    // Just past the edge of one face is just inside its neighbour: the maps have no seams.
    for (int f = 0; f < 6; ++f)
        for (const float t : {-0.5f, 0.0f, 0.7f}) {
            const Vec3 d = eng::cube_face_direction(f, 1.0f, t);
            const Vec3 a = glm::abs(d);
            // On an edge two components are equal and largest.
            const float top = std::max({a.x, a.y, a.z});
            // Counts the components that tie for largest: one would mean a point inside a face,
            // three a corner. With t at most 0.7 in size, the third stays clearly smaller.
            int largest = 0;
            for (int k = 0; k < 3; ++k)
                largest += a[k] > top - 1e-5f;
            EXPECT_EQ(largest, 2) << "face " << f;
        }
}

TEST(Surface, KindsRoundTripByName) {
    // The cast relies on the kinds being numbered from 0 without gaps.
    for (int k = 0; k < eng::kSurfaceKindCount; ++k) {
        const auto kind = static_cast<SurfaceKind>(k);
        EXPECT_EQ(eng::surface_kind_from_name(eng::surface_kind_name(kind)), kind);
    }
    EXPECT_FALSE(eng::surface_kind_from_name("lava").has_value());
}

}  // namespace
