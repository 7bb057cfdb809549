/*
 * Turns a surface description into six cube faces of colour and normal maps. generate_surface
 * cleans the description, builds the noise grid and the planet, probes the heights to place the
 * sea, and then lets make_face work out the faces in parallel. The sea has to be set before
 * ground() is asked for anything, because the solid kinds compare their height with it. The random
 * draws all happen while the planet is constructed; after that its sampling methods are const, so
 * the faces can share one planet.
 */
#include "engine/render/surface.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/noise.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <tuple>

#include "engine/core/parallel.h"
#include "engine/render/mesh.h"

namespace eng {
namespace {

using Mat3 = glm::mat3;

// GLM's Perlin noise, periodic over kCells units, sampled once into a small grid and read back
// by trilinear interpolation. One GLM call costs a few hundred nanoseconds and a surface needs
// millions of noise values; the grid gives them in a few nanoseconds each.
class NoiseGrid {
public:
    static constexpr int kCells = 8;
    static constexpr int kPerCell = 4;
    static constexpr int kN = kCells * kPerCell;  // a power of two: indices wrap with a mask

    // Samples lie a quarter unit apart, and the noise period equals the grid's span of 8 units.
    // Sample 32 would therefore repeat sample 0, which is what lets wrapped indices join without a
    // seam.
    NoiseGrid() : v_(static_cast<size_t>(kN * kN * kN)) {
        const Vec3 period(static_cast<float>(kCells));
        for (int z = 0; z < kN; ++z)
            for (int y = 0; y < kN; ++y)
                for (int x = 0; x < kN; ++x)
                    v_[index(x, y, z)] = glm::perlin(
                        Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) /
                            static_cast<float>(kPerCell),
                        period);
    }

    // About -0.8 .. 0.8, smooth, repeating every kCells units along each axis.
    float operator()(const Vec3& p) const {
        const Vec3 q = p * static_cast<float>(kPerCell);
        // Floor, not a cast, keeps the fraction in 0..1 for negative input: p.x = -0.1 gives q =
        // -0.4, floor -1 and t = 0.6, between samples 31 and 0.
        const Vec3 f = glm::floor(q);
        const Vec3 t = q - f;
        const int x = static_cast<int>(f.x), y = static_cast<int>(f.y), z = static_cast<int>(f.z);
        auto at = [&](int dx, int dy, int dz) { return v_[index(x + dx, y + dy, z + dz)]; };
        const float x00 = at(0, 0, 0) + (at(1, 0, 0) - at(0, 0, 0)) * t.x;
        const float x10 = at(0, 1, 0) + (at(1, 1, 0) - at(0, 1, 0)) * t.x;
        const float x01 = at(0, 0, 1) + (at(1, 0, 1) - at(0, 0, 1)) * t.x;
        const float x11 = at(0, 1, 1) + (at(1, 1, 1) - at(0, 1, 1)) * t.x;
        const float y0 = x00 + (x10 - x00) * t.y;
        const float y1 = x01 + (x11 - x01) * t.y;
        return y0 + (y1 - y0) * t.z;
    }

private:
    // The mask also wraps negative indices, where % would give a negative result: -1 & 31 is 31.
    static size_t index(int x, int y, int z) {
        return static_cast<size_t>((((z & (kN - 1)) * kN) + (y & (kN - 1))) * kN + (x & (kN - 1)));
    }
    std::vector<float> v_;
};

// Draws of the surface's own generator: the same seed gives the same world everywhere.
class Draws {
public:
    explicit Draws(uint32_t seed) : gen_(seed) {}
    // The top 24 bits fit a float exactly, so the result stays below 1. Scaling by hand avoids the
    // standard distributions, whose output differs between libraries.
    float unit() { return static_cast<float>(gen_() >> 8) * (1.0f / 16777216.0f); }
    float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
    // Uniform height along the axis and uniform angle around it give directions spread evenly by
    // area. The axis is y, as for the poles.
    Vec3 direction() {
        const float z = range(-1.0f, 1.0f), a = range(0.0f, 2.0f * kPi);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        return {r * std::cos(a), z, r * std::sin(a)};
    }
    // A uniformly random rotation (Shoemake's three-number method).
    Mat3 rotation() {
        // Separate declarators are evaluated left to right, which fixes the order of the draws; as
        // arguments of one call they could be drawn in any order.
        const float u1 = unit(), u2 = unit(), u3 = unit();
        const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
        const glm::quat q(a * std::cos(2.0f * kPi * u2), a * std::sin(2.0f * kPi * u2),
                          b * std::sin(2.0f * kPi * u3), b * std::cos(2.0f * kPi * u3));
        return glm::mat3_cast(glm::normalize(q));
    }

private:
    std::mt19937 gen_;
};

// Fractal noise: octaves of the grid, each turned and shifted its own way so that the grid's
// repetition and axes never line up.
class Fractal {
public:
    static constexpr int kMaxOctaves = 8;
    // Takes six draws for each of the eight octaves, however many are later used, so changing an
    // octave count leaves the following draws alone. The grid is held by reference and must
    // outlive this object.
    Fractal(const NoiseGrid& grid, Draws& draws) : grid_(grid) {
        for (int i = 0; i < kMaxOctaves; ++i) {
            turn_[static_cast<size_t>(i)] = draws.rotation();
            // Braces evaluate left to right, keeping the draws in order. A shift of 0 to 8 covers
            // one whole period of the grid.
            shift_[static_cast<size_t>(i)] = {draws.range(0, 8), draws.range(0, 8),
                                              draws.range(0, 8)};
        }
    }
    // About -1 .. 1.
    float operator()(const Vec3& p, int octaves, float gain = 0.5f) const {
        // At least one octave is required: with none, norm stays 0 and the division below yields
        // NaN.
        float sum = 0.0f, amp = 1.0f, norm = 0.0f, freq = 1.0f;
        for (int i = 0; i < octaves && i < kMaxOctaves; ++i) {
            const auto k = static_cast<size_t>(i);
            sum += amp * grid_(turn_[k] * (p * freq) + shift_[k]);
            norm += amp;
            amp *= gain;
            // Slightly more than doubling keeps the octaves' sample points from falling into step.
            freq *= 2.03f;
        }
        return sum / norm * 1.6f;
    }
    // Sharp crests where the noise crosses zero: 1 on a crest, falling toward 0.
    float ridge(const Vec3& p, int octaves) const {
        // The lower gain of 0.45 weakens the fine octaves, so crests stay cleaner. The result dips
        // below 0 where the noise passes 1 in size.
        return 1.0f - std::abs((*this)(p, octaves, 0.45f));
    }

private:
    const NoiseGrid& grid_;
    std::array<Mat3, kMaxOctaves> turn_;
    std::array<Vec3, kMaxOctaves> shift_;
};

// Smoothstep with clamped ends; the edges must differ. For example smooth(0, 0.2, 0.05) has t =
// 0.25 and returns about 0.156.
float smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The weight is not clamped here; callers pass values within 0..1.
Vec3 mix(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

struct Crater {
    Vec3 centre;
    float radius;  // radians of arc
};

// One texel's ground: colour, whether open water lies on it, and how far it stands out of the
// sphere (in radii, at full relief).
struct Ground {
    // These defaults are what a surface of kind None returns: white, dry and flat.
    Vec3 color{1.0f};
    bool wet = false;
    float lift = 0.0f;
};

class Planet {
public:
    // The odd multiplier wraps modulo 2^32 and still maps different 32-bit seeds to different
    // values; adding the kind gives each kind its own draws for the same seed.
    Planet(const SurfaceDesc& d, const NoiseGrid& grid)
        : d_(d),
          draws_(static_cast<uint32_t>(d.seed) * 2654435761u + static_cast<uint32_t>(d.kind)),
          shape_(grid, draws_),
          warp_(grid, draws_),
          moist_(grid, draws_),
          detail_(grid, draws_) {
        // Each crater takes three draws ahead of the storm's, so changing the crater count also
        // moves the storm.
        for (int i = 0; i < d.craters; ++i) {
            const Vec3 c = draws_.direction();
            const float u = draws_.unit();
            // Cubing favours small craters: u = 0.5 gives a radius of 0.05, while the largest stay
            // just under 0.225.
            craters_.push_back({c, 0.025f + 0.2f * u * u * u});
        }
        stormLatitude_ = draws_.range(-0.45f, 0.45f);
        stormLongitude_ = draws_.range(0.0f, 2.0f * kPi);
        bandPhase_ = draws_.range(0.0f, 2.0f * kPi);
    }

    // Height of the ground before any water, about -1 .. 1: sets where the sea lies.
    float height(const Vec3& p) const {
        switch (d_.kind) {
            case SurfaceKind::Terran: {
                // Three offset reads of one field act as a displacement vector. Bending the sample
                // point by it breaks up the round shapes of plain noise into winding coasts.
                const Vec3 w{warp_(p * 1.6f, 3), warp_(p * 1.6f + Vec3(3.1f), 3),
                             warp_(p * 1.6f + Vec3(5.7f), 3)};
                return shape_(p * 1.2f + w * 0.35f, 7);
            }
            case SurfaceKind::Desert:
                return shape_(p * 1.4f, 6);
            case SurfaceKind::Ice:
                return shape_(p * 1.5f, 5);
            case SurfaceKind::Rocky:
                return shape_(p * 1.3f, 5);
            case SurfaceKind::Gas:
            case SurfaceKind::None:
                break;
        }
        return 0.0f;
    }

    // Call this before the faces are started: they read the value from several threads without a
    // lock.
    void set_sea(float h) { seaHeight_ = h; }

    Ground ground(const Vec3& p) const {
        Ground g;
        switch (d_.kind) {
            case SurfaceKind::None:
                return g;
            case SurfaceKind::Gas:
                // Returns at once, so gas planets get neither craters nor ice caps.
                return gas(p);
            case SurfaceKind::Terran:
                g = terran(p);
                break;
            case SurfaceKind::Desert:
                g = desert(p);
                break;
            case SurfaceKind::Ice:
                g = icy(p);
                break;
            case SurfaceKind::Rocky:
                g = rocky(p);
                break;
        }
        // Craters come before the caps, so that ice can cover their shading and fill their bowls.
        add_craters(p, g);
        add_ice_caps(p, g);
        return g;
    }

private:
    // Water: light over the shelves along the coast, deep farther out.
    Ground water(float h) const {
        // Positive, since callers come here just when h is below the sea. Colour reaches the deep
        // tone at a depth of 0.2.
        const float depth = seaHeight_ - h;
        const Vec3 shallow = glm::min(d_.sea * 1.7f + Vec3(0.02f, 0.07f, 0.06f), Vec3(1.0f));
        return {mix(shallow, d_.sea * 0.85f, smooth(0.0f, 0.2f, depth)), true, 0.0f};
    }
    // Height above the shore, 0 at the coast to about 1 on the highest ground.
    float above(float h) const { return std::clamp((h - seaHeight_) / 0.7f, 0.0f, 1.0f); }

    Ground terran(const Vec3& p) const {
        const float h = height(p);
        if (h < seaHeight_)
            return water(h);
        const float t = above(h);
        // Height pushes towards the highland colour. With the noise at 0, the shore gives -0.35
        // and pure land colour, while t = 1 gives 0.45 and almost pure highland.
        const float dry = moist_(p * 2.2f, 5) + 0.8f * t - 0.35f;
        Vec3 c = mix(d_.land, d_.highland, smooth(-0.1f, 0.5f, dry));
        c *= 0.9f + 0.2f * detail_(p * 9.0f, 3);
        // A pale beach: up to 45% of a lightened highland colour, gone at t = 0.05, which is 0.035
        // of height above the sea.
        c = mix(c, glm::min(d_.highland * 1.2f, Vec3(1.0f)),
                0.45f * (1.0f - smooth(0.0f, 0.05f, t)));
        // Noise moves the snow line by about 0.1, so snow can begin near t = 0.62; testing t first
        // saves a noise read on lower ground.
        if (t > 0.6f)
            c = mix(c, d_.ice, smooth(0.72f, 0.85f, t + 0.1f * detail_(p * 6.0f, 2)));
        const float ridges = detail_.ridge(p * 5.0f, 4);
        // Both terms vanish at t = 0, so land meets the flat water without a step.
        return {c, false, 0.03f * t * t + 0.012f * t * ridges * ridges};
    }

    Ground desert(const Vec3& p) const {
        const float h = height(p);
        if (h < seaHeight_)
            return water(h);
        const float t = above(h);
        // Dunes: long crests that run mostly east-west.
        const float dunes = detail_.ridge(Vec3(p.x * 7.0f, p.y * 22.0f, p.z * 7.0f), 3);
        Vec3 c = mix(d_.land, d_.highland, smooth(0.15f, 0.55f, t + 0.15f * moist_(p * 3.0f, 4)));
        c *= 0.88f + 0.14f * dunes;
        // The quick rise between t = 0.5 and 0.7 doubles as a cliff; above it the extra lift is
        // constant, leaving a flat-topped step.
        const float mesas = smooth(0.5f, 0.7f, t);
        return {c, false, 0.02f * t + 0.02f * mesas + 0.004f * dunes};
    }

    Ground icy(const Vec3& p) const {
        const float h = height(p);
        if (h < seaHeight_)
            return water(h);
        const float t = above(h);
        // Cracks follow the line where the noise crosses zero: full strength at 0, half at 0.025
        // either side, none from 0.05.
        const float crack = 1.0f - smooth(0.0f, 0.05f, std::abs(warp_(p * 3.0f, 4)));
        Vec3 c = mix(d_.ice, d_.highland, smooth(0.0f, 0.8f, moist_(p * 2.5f, 5) + 0.3f));
        c = mix(c, d_.land, 0.85f * crack);
        // Near the shore a crack can make the lift negative, cutting slightly below the sphere.
        return {c, false, 0.015f * t - 0.006f * crack};
    }

    Ground rocky(const Vec3& p) const {
        // There is no water branch: the sea height marks the dark plains instead, and the ground
        // stays dry even at a sea level of 1.
        const float h = height(p);
        const float t = above(h);
        Vec3 c = mix(d_.land, d_.highland, smooth(-0.35f, 0.55f, moist_(p * 3.0f, 6)));
        c *= 0.9f + 0.16f * detail_(p * 12.0f, 3);
        // Lowland plains flooded long ago: dark, smooth and dry.
        const float plain = 1.0f - smooth(seaHeight_ - 0.03f, seaHeight_ + 0.03f, h);
        c = mix(c, d_.sea * (0.92f + 0.1f * detail_(p * 8.0f, 2)), plain);
        // Relief fades out with the plain's weight, so the flooded areas come out level.
        return {c, false, 0.02f * t * (1.0f - plain)};
    }

    Ground gas(const Vec3& p) const {
        // Distorting the latitude before the bands are computed makes their edges wavy. The noise
        // is stretched along the bands because y is scaled more than x and z.
        const float wiggle = 0.05f * warp_(Vec3(p.x * 2.5f, p.y * 6.0f, p.z * 2.5f), 5);
        const float lat = p.y + wiggle;
        const float band =
            std::sin(lat * 11.0f + bandPhase_) + 0.35f * std::sin(lat * 27.0f + 2.0f * bandPhase_);
        Vec3 c = mix(d_.land, d_.highland, smooth(-0.9f, 0.9f, band));
        c *= 0.93f + 0.1f * detail_(Vec3(p.x * 4.0f, p.y * 30.0f, p.z * 4.0f), 3);
        // One great oval storm.
        const float lon = std::atan2(p.z, p.x);
        // Wraps the difference into -pi..pi, so the storm is not cut where atan2 jumps. A
        // longitude of -3.0 against a storm at 3.2 gives about 0.08, not -6.2.
        float dl = std::remainder(lon - stormLongitude_, 2.0f * kPi);
        const float dy = (std::asin(std::clamp(p.y, -1.0f, 1.0f)) - stormLatitude_) / 0.09f;
        dl /= 0.2f;
        // An ellipse 0.2 radians of longitude by 0.09 of latitude from its centre, solid to 0.6 of
        // that distance and fading out at 1.
        const float storm = 1.0f - smooth(0.6f, 1.0f, std::sqrt(dl * dl + dy * dy));
        c = mix(c, d_.sea, 0.85f * storm);
        // Darker, quieter poles.
        c *= 1.0f - 0.25f * smooth(0.8f, 0.98f, std::abs(p.y));
        return {c, false, 0.0f};
    }

    void add_craters(const Vec3& p, Ground& g) const {
        for (const Crater& k : craters_) {
            const Vec3 v = p - k.centre;
            // Straight-line distance stands in for arc; at the widest reach, 0.36, they differ by
            // about half a percent.
            const float dist2 = glm::dot(v, v);
            // At 1.6 radii the rim term has dropped to about 0.00002, so cutting off there leaves
            // no visible edge.
            const float reach = 1.6f * k.radius;
            if (dist2 > reach * reach)
                continue;
            const float r = std::sqrt(dist2) / k.radius;
            // A parabola from -1 at the centre to 0 at the rim. With radius 0.1 the centre sinks
            // by 0.025 and the rim rises by 0.007; overlapping craters add up.
            const float bowl = r < 1.0f ? r * r - 1.0f : 0.0f;
            const float rim = std::exp(-((r - 1.0f) / 0.18f) * ((r - 1.0f) / 0.18f));
            g.lift += k.radius * (0.25f * bowl + 0.07f * rim);
            if (!g.wet)
                g.color *= (r < 0.9f ? 0.84f : 1.0f) + 0.14f * rim;
        }
    }

    void add_ice_caps(const Vec3& p, Ground& g) const {
        // The cap size is measured in |y|, and equal heights of a sphere have equal area, so 0.1
        // ices about a tenth of the surface over both poles. The 0.06 margin leaves room for the
        // ragged edge and its blend.
        if (d_.iceCaps <= 0.0f || std::abs(p.y) < 1.0f - d_.iceCaps - 0.06f)
            return;
        const float cap = std::abs(p.y) + 0.04f * warp_(p * 4.0f, 4);
        const float k = smooth(1.0f - d_.iceCaps - 0.01f, 1.0f - d_.iceCaps + 0.01f, cap);
        if (k <= 0.0f)
            return;
        g.color = mix(g.color, d_.ice * (0.95f + 0.05f * detail_(p * 10.0f, 2)), k);
        // Sea under more than half ice counts as dry ground.
        if (k > 0.5f)
            g.wet = false;
        // Taking the larger lift keeps mountains standing and fills craters under the ice.
        g.lift = std::max(g.lift, 0.004f * k);
    }

    // Members are initialised in this order: the generator must precede the four noises, and
    // reordering those would change the world a seed gives.
    SurfaceDesc d_;
    Draws draws_;
    Fractal shape_, warp_, moist_, detail_;
    std::vector<Crater> craters_;
    // Below any height the noise reaches, so there is no sea until set_sea is called.
    float seaHeight_ = -10.0f;
    float stormLatitude_ = 0.0f, stormLongitude_ = 0.0f, bandPhase_ = 0.0f;
};

// Adding 0.5 rounds to nearest: 0.5 becomes 128. Clamping first keeps the cast in range.
uint8_t byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One non-finite component discards the whole colour, not just that channel.
Vec3 clean(const Vec3& v, const Vec3& fallback) {
    Vec3 out = is_finite(v) ? v : fallback;
    return glm::clamp(out, Vec3(0.0f), Vec3(1.0f));
}

// The finite test has to come first, as std::clamp lets NaN through.
float clean(float v, float fallback, float lo, float hi) {
    return std::clamp(std::isfinite(v) ? v : fallback, lo, hi);
}

// Feeds both comparisons below. A float field added to the description must be listed here, or
// descriptions differing just in it would count as equal.
std::array<float, 15> values(const SurfaceDesc& d) {
    return {d.sea.x,  d.sea.y,      d.sea.z,      d.land.x,     d.land.y,
            d.land.z, d.highland.x, d.highland.y, d.highland.z, d.ice.x,
            d.ice.y,  d.ice.z,      d.seaLevel,   d.iceCaps,    d.relief};
}

// One face of both maps. Each face is worked out one texel past its edges, so the normals at
// an edge see the ground of the next face.
void make_face(const Planet& world, float relief, bool rock, int size, int face,
               SurfaceMaps& maps) {
    const int padded = size + 2;
    std::vector<Vec3> lifted(static_cast<size_t>(padded * padded));
    auto& albedo = maps.albedo[static_cast<size_t>(face)];
    auto& bumps = maps.relief[static_cast<size_t>(face)];
    albedo.resize(static_cast<size_t>(size * size * 4));
    bumps.resize(static_cast<size_t>(size * size * 4));
    auto coordinate = [size](int i) {
        // Index 1 is the first texel of the face and 0 the border. At size 8 they map to -0.875
        // and -1.125, the latter lying beyond the edge.
        return (static_cast<float>(i - 1) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
    };
    for (int j = 0; j < padded; ++j) {
        for (int i = 0; i < padded; ++i) {
            const Vec3 dir = cube_face_direction(face, coordinate(i), coordinate(j));
            const Ground g = world.ground(dir);
            const float shape = rock ? rock_radius(dir) : 1.0f;
            // A relief of 0 leaves the bare sphere or rock shape, whatever the ground's lift.
            lifted[static_cast<size_t>(j * padded + i)] = dir * shape * (1.0f + relief * g.lift);
            // Border texels supply positions for the normals below but have no pixel of their own.
            if (i == 0 || j == 0 || i == padded - 1 || j == padded - 1)
                continue;
            uint8_t* px = &albedo[static_cast<size_t>(((j - 1) * size + (i - 1)) * 4)];
            px[0] = byte(g.color.x);
            px[1] = byte(g.color.y);
            px[2] = byte(g.color.z);
            // Alpha is the water mask, all or nothing.
            px[3] = g.wet ? 255 : 0;
        }
    }
    auto at = [&](int x, int y) { return lifted[static_cast<size_t>(y * padded + x)]; };
    for (int j = 1; j < padded - 1; ++j) {
        for (int i = 1; i < padded - 1; ++i) {
            const Vec3 centre = glm::normalize(at(i, j));
            // Differences across both neighbours give two tangents. This is why the border is
            // needed: at i = 1 the left neighbour is column 0.
            Vec3 n = glm::cross(at(i + 1, j) - at(i - 1, j), at(i, j + 1) - at(i, j - 1));
            const float len = glm::length(n);
            // A collapsed or overflowing cross product falls back to the direction straight out
            // from the centre.
            n = len > 0.0f && std::isfinite(len) ? n / len : centre;
            // With t running down the face the cross product points inward: on face 4, +x cross -y
            // is -z. Flipping it makes the normal face out.
            if (glm::dot(n, centre) < 0.0f)
                n = -n;
            uint8_t* px = &bumps[static_cast<size_t>(((j - 1) * size + (i - 1)) * 4)];
            // Packs -1..1 into a byte, so a component of 0 is stored as 128. The normal is in the
            // planet's own axes, not relative to the face.
            px[0] = byte(n.x * 0.5f + 0.5f);
            px[1] = byte(n.y * 0.5f + 0.5f);
            px[2] = byte(n.z * 0.5f + 0.5f);
            px[3] = 255;
        }
    }
}

}  // namespace

std::string_view surface_kind_name(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::None:
            return "none";
        case SurfaceKind::Terran:
            return "terran";
        case SurfaceKind::Desert:
            return "desert";
        case SurfaceKind::Ice:
            return "ice";
        case SurfaceKind::Rocky:
            return "rocky";
        case SurfaceKind::Gas:
            return "gas";
    }
    // Reached by a value outside the enum, which is then treated as no surface.
    return "none";
}

// Searches through surface_kind_name, so the two directions cannot disagree. The match is exact,
// including case, and the kinds must be numbered from 0 without gaps.
std::optional<SurfaceKind> surface_kind_from_name(std::string_view name) {
    for (int i = 0; i < kSurfaceKindCount; ++i) {
        const auto kind = static_cast<SurfaceKind>(i);
        if (surface_kind_name(kind) == name)
            return kind;
    }
    return std::nullopt;
}

SurfaceDesc SurfaceDesc::sanitized() const {
    const SurfaceDesc defaults;
    SurfaceDesc s = *this;
    s.sea = clean(sea, defaults.sea);
    s.land = clean(land, defaults.land);
    s.highland = clean(highland, defaults.highland);
    s.ice = clean(ice, defaults.ice);
    s.seaLevel = clean(seaLevel, defaults.seaLevel, 0.0f, 1.0f);
    s.iceCaps = clean(iceCaps, defaults.iceCaps, 0.0f, 1.0f);
    s.relief = clean(relief, defaults.relief, 0.0f, 1.0f);
    // Each texel of a solid surface tests every crater, so this cap also bounds the generation
    // time.
    s.craters = std::clamp(craters, 0, 400);
    return s;
}

// Compares field by field, which lets descriptions serve as keys in an ordered container. Compare
// sanitized ones: NaN breaks the ordering.
bool operator<(const SurfaceDesc& a, const SurfaceDesc& b) {
    return std::make_tuple(a.kind, a.seed, a.craters, a.rockShape, values(a)) <
           std::make_tuple(b.kind, b.seed, b.craters, b.rockShape, values(b));
}

// Defined through operator<, so both always agree on what is the same surface.
bool operator==(const SurfaceDesc& a, const SurfaceDesc& b) {
    return !(a < b) && !(b < a);
}

// Follows the OpenGL cube map layout: +x, -x, +y, -y, +z, -z, with t running down the image.
// Coordinates beyond ±1 are valid and point into the neighbouring face.
Vec3 cube_face_direction(int face, float s, float t) {
    Vec3 d;
    switch (face) {
        case 0:
            d = {1.0f, -t, -s};
            break;
        case 1:
            d = {-1.0f, -t, s};
            break;
        case 2:
            d = {s, 1.0f, t};
            break;
        case 3:
            d = {s, -1.0f, -t};
            break;
        case 4:
            d = {s, -t, 1.0f};
            break;
        default:
            d = {-s, -t, -1.0f};
            break;
    }
    return glm::normalize(d);
}

SurfaceMaps generate_surface(const SurfaceDesc& in, int size) {
    const SurfaceDesc desc = in.sanitized();
    size = std::max(size, 8);
    // Declared before the planet, whose noises keep references to it.
    const NoiseGrid grid;
    Planet world(desc, grid);

    // The sea stands at the height that leaves `seaLevel` of the surface below it, measured
    // over evenly spread directions (a Fibonacci sphere), so coverage is the same for any seed.
    if (desc.kind != SurfaceKind::None && desc.kind != SurfaceKind::Gas) {
        constexpr int kProbes = 8000;
        std::vector<float> heights(kProbes);
        const float golden = kPi * (3.0f - std::sqrt(5.0f));
        for (int i = 0; i < kProbes; ++i) {
            // Equal steps in y cut the sphere into equal areas, and the half step keeps probes off
            // the poles.
            const float y = 1.0f - (static_cast<float>(i) + 0.5f) * 2.0f / kProbes;
            const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
            const float a = golden * static_cast<float>(i);
            heights[static_cast<size_t>(i)] = world.height({r * std::cos(a), y, r * std::sin(a)});
        }
        // The two extremes need their own values: the lowest probe is still a real height, and
        // ground between probes could lie lower and flood.
        if (desc.seaLevel <= 0.0f) {
            world.set_sea(-10.0f);
        } else if (desc.seaLevel >= 1.0f) {
            world.set_sea(10.0f);
        } else {
            // A sea level of 0.3 picks index 2399 of 8000, so about 30% of the probes lie below
            // the chosen height.
            const auto k = static_cast<size_t>(desc.seaLevel * static_cast<float>(kProbes - 1));
            // Puts just the k-th height in its sorted place, which is cheaper than a full sort.
            std::nth_element(heights.begin(), heights.begin() + static_cast<long>(k),
                             heights.end());
            world.set_sea(heights[k]);
        }
    }

    // Each job fills its own face's two arrays and otherwise only reads the planet, so no locking
    // is needed.
    SurfaceMaps maps;
    maps.size = size;
    // The faces are independent: side by side where the platform has threads.
    run_in_parallel(
        6, [&](int face) { make_face(world, desc.relief, desc.rockShape, size, face, maps); });
    return maps;
}

}  // namespace eng
