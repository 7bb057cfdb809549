/*
 * Builds the vertex and index lists of five primitive shapes and chooses a level of detail from a
 * size in pixels. generate_mesh() clamps the level and hands over to one function per shape, which
 * feeds vertices to a Builder; the Builder settles the winding and discards slivers, so the shape
 * code need not care about corner order. The level counts, the size thresholds and the generator's
 * switch depend on each other, so a level added to one has to be added to the rest. Nothing is
 * cached: each call builds its mesh anew.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace eng {
namespace {

constexpr float kTwoPi = 2.0f * kPi;

// Triangles are collected with their corner indices, then wound so that the face normal
// agrees with the vertex normals (outward); degenerate triangles (at the poles) are dropped.
class Builder {
public:
    // Indices are 16 bit, so past 65,536 vertices the cast would wrap. The largest mesh here,
    // uv_sphere(128, 64), has 129 * 65 = 8,385.
    uint16_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh_.vertices.push_back({p, n, uv});
        return static_cast<uint16_t>(mesh_.vertices.size() - 1);
    }
    void triangle(uint16_t a, uint16_t b, uint16_t c) {
        const auto& v = mesh_.vertices;
        const Vec3 face = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        // The cross product's length is twice the area. It is compared squared to save a root:
        // 1e-14 stands for a length of 1e-7, the limit flat_triangle() uses too. A dropped
        // triangle leaves its vertices in the mesh.
        if (glm::dot(face, face) < 1e-14f)
            return;
        const Vec3 outward = v[a].normal + v[b].normal + v[c].normal;
        if (glm::dot(face, outward) < 0.0f)
            std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }
    // A flat triangle with its own three vertices, normal from its corners (outward given).
    void flat_triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward,
                       const Vec2& ua, const Vec2& ub, const Vec2& uc) {
        Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len < 1e-7f)
            return;
        n /= len;
        if (glm::dot(n, outward) < 0.0f)
            n = -n;
        // C++ leaves the order of the three vertex() calls open, so the index values may vary;
        // each still names its own corner, and triangle() sets the winding from the shared normal.
        triangle(vertex(a, n, ua), vertex(b, n, ub), vertex(c, n, uc));
    }
    MeshData take() { return std::move(mesh_); }

private:
    MeshData mesh_;
};

// Longitude and latitude of a unit direction mapped to 0..1: +X gives (0.5, 0.5) and +Y gives v =
// 1. The clamp is needed because rounding can push y just past 1, where asin returns NaN.
Vec2 direction_uv(const Vec3& d) {
    return {0.5f + std::atan2(d.z, d.x) / kTwoPi,
            0.5f + std::asin(std::clamp(d.y, -1.0f, 1.0f)) / kPi};
}

// Unit icosahedron subdivided `levels` times, as directions and triangles.
void icosphere(int levels, std::vector<Vec3>& dirs, std::vector<std::array<int, 3>>& faces) {
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    dirs = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
            {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (Vec3& d : dirs)
        d = glm::normalize(d);
    faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int level = 0; level < levels; ++level) {
        // Two faces share each edge, so a midpoint is stored under its sorted vertex pair and made
        // once. The first level thus goes from 12 vertices to 42, one for each of the 30 edges,
        // where separate midpoints would make 72.
        std::map<std::pair<int, int>, int> midpoints;
        auto midpoint = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            auto it = midpoints.find(key);
            if (it != midpoints.end())
                return it->second;
            dirs.push_back(glm::normalize(dirs[a] + dirs[b]));
            const int index = static_cast<int>(dirs.size() - 1);
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<std::array<int, 3>> next;
        next.reserve(faces.size() * 4);
        for (const auto& f : faces) {
            const int ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]),
                      ca = midpoint(f[2], f[0]);
            next.push_back({f[0], ab, ca});
            next.push_back({f[1], bc, ab});
            next.push_back({f[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        faces = std::move(next);
    }
}

MeshData ico_sphere(int levels) {
    std::vector<Vec3> dirs;
    std::vector<std::array<int, 3>> faces;
    icosphere(levels, dirs, faces);
    Builder b;
    for (const Vec3& d : dirs)
        b.vertex(d * 0.5f, d, direction_uv(d));
    for (const auto& f : faces)
        b.triangle(static_cast<uint16_t>(f[0]), static_cast<uint16_t>(f[1]),
                   static_cast<uint16_t>(f[2]));
    return b.take();
}

// A grid of latitude and longitude from the south pole (v = 0) to the north (v = 1). The last
// column repeats the first one's positions so that u can reach 1 there instead of jumping back to
// 0.
MeshData uv_sphere(int segments, int rings) {
    Builder b;
    for (int i = 0; i <= rings; ++i) {
        const float lat = -kPi * 0.5f + kPi * static_cast<float>(i) / static_cast<float>(rings);
        for (int j = 0; j <= segments; ++j) {
            const float lon = kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
            const Vec3 d{std::cos(lat) * std::cos(lon), std::sin(lat),
                         std::cos(lat) * std::sin(lon)};
            b.vertex(d * 0.5f, d,
                     {static_cast<float>(j) / static_cast<float>(segments),
                      static_cast<float>(i) / static_cast<float>(rings)});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // a and c are neighbours on the lower ring, d and e the two above them. In the bottom
            // row a and c meet at the pole, in the top row d and e do, so those quads keep one
            // triangle: 16 by 10 gives 320 - 32 = 288.
            const auto a = static_cast<uint16_t>(i * row + j), c = static_cast<uint16_t>(a + 1);
            const auto d = static_cast<uint16_t>(a + row), e = static_cast<uint16_t>(d + 1);
            b.triangle(a, d, c);  // the builder drops the degenerate ones at the poles
            b.triangle(c, d, e);
        }
    }
    return b.take();
}

MeshData box() {
    Builder b;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        // With v = n x u, u x v is n again, so i0, i1, i2 already face outward. Each face has four
        // vertices of its own because the normals differ across an edge.
        const Vec3 v = glm::cross(n, u);
        const Vec3 c = n * 0.5f;
        const uint16_t i0 = b.vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
        const uint16_t i1 = b.vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
        const uint16_t i2 = b.vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
        const uint16_t i3 = b.vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
        b.triangle(i0, i1, i2);
        b.triangle(i0, i2, i3);
    }
    return b.take();
}

// A disc cap of radius 0.5 at height y facing +Y (up) or -Y.
void cap(Builder& b, int segments, float y, bool up) {
    const Vec3 n{0, up ? 1.0f : -1.0f, 0};
    const uint16_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    // The rim follows the centre directly, as vertex() hands out consecutive indices. It cannot
    // reuse the side's vertices, whose normals point outward rather than up or down.
    const uint16_t first = static_cast<uint16_t>(centre + 1);
    for (int j = 0; j < segments; ++j) {
        const float a = kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
        b.vertex({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
                 {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int j = 0; j < segments; ++j)
        b.triangle(centre, static_cast<uint16_t>(first + j),
                   static_cast<uint16_t>(first + (j + 1) % segments));
}

MeshData cylinder(int segments) {
    Builder b;
    // As in uv_sphere(), the last column doubles the first to carry u = 1. Each column adds its
    // bottom vertex, then its top, so column j has indices 2j and 2j + 1; the triangles below
    // count on that.
    for (int j = 0; j <= segments; ++j) {
        const float a = kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
        const Vec3 n{std::cos(a), 0, std::sin(a)};
        const float u = static_cast<float>(j) / static_cast<float>(segments);
        b.vertex({0.5f * n.x, -1.0f, 0.5f * n.z}, n, {u, 0});
        b.vertex({0.5f * n.x, 1.0f, 0.5f * n.z}, n, {u, 1});
    }
    for (int j = 0; j < segments; ++j) {
        const auto lo = static_cast<uint16_t>(2 * j), hi = static_cast<uint16_t>(lo + 1);
        const auto lo2 = static_cast<uint16_t>(lo + 2), hi2 = static_cast<uint16_t>(lo + 3);
        b.triangle(lo, hi, lo2);
        b.triangle(lo2, hi, hi2);
    }
    cap(b, segments, 1.0f, true);
    cap(b, segments, -1.0f, false);
    return b.take();
}

MeshData cone(int segments) {
    Builder b;
    // Side normals lean up by the slope: radius 0.5 over height 1.
    auto side_normal = [](float a) { return glm::normalize(Vec3{std::cos(a), 0.5f, std::sin(a)}); };
    for (int j = 0; j < segments; ++j) {
        const float a0 = kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
        const float a1 = kTwoPi * static_cast<float>(j + 1) / static_cast<float>(segments);
        const float am = (a0 + a1) * 0.5f;
        const float u0 = static_cast<float>(j) / static_cast<float>(segments);
        const float u1 = static_cast<float>(j + 1) / static_cast<float>(segments);
        const uint16_t p0 =
            b.vertex({0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)}, side_normal(a0), {u0, 0});
        const uint16_t p1 =
            b.vertex({0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)}, side_normal(a1), {u1, 0});
        // The tip has no single normal, so each slice gets an apex vertex of its own with the
        // normal at the slice's middle angle.
        const uint16_t apex = b.vertex({0, 0.5f, 0}, side_normal(am), {(u0 + u1) * 0.5f, 1});
        b.triangle(p0, apex, p1);
    }
    cap(b, segments, -0.5f, false);
    return b.take();
}

// Each face gets three vertices of its own, for flat shading. The radius depends on the direction
// alone, so faces that share a corner put it in the same place and no cracks open.
MeshData rock(int levels) {
    std::vector<Vec3> dirs;
    std::vector<std::array<int, 3>> faces;
    icosphere(levels, dirs, faces);
    Builder b;
    for (const auto& f : faces) {
        const Vec3 a = dirs[f[0]] * 0.5f * rock_radius(dirs[f[0]]);
        const Vec3 c1 = dirs[f[1]] * 0.5f * rock_radius(dirs[f[1]]);
        const Vec3 c2 = dirs[f[2]] * 0.5f * rock_radius(dirs[f[2]]);
        b.flat_triangle(a, c1, c2, dirs[f[0]] + dirs[f[1]] + dirs[f[2]], direction_uv(dirs[f[0]]),
                        direction_uv(dirs[f[1]]), direction_uv(dirs[f[2]]));
    }
    return b.take();
}

}  // namespace

// Smooth lumps between 0.72 and 1.
float rock_radius(const Vec3& d) {
    // Each product of sines stays between -1 and 1, so the sum stays within 0.14 of 0.86. Nothing
    // is random: a direction gives the same radius at each level.
    const float s1 =
        std::sin(3.1f * d.x + 1.7f) * std::sin(2.3f * d.y + 0.4f) * std::sin(2.9f * d.z + 2.2f);
    const float s2 =
        std::sin(7.3f * d.x + 0.3f) * std::sin(6.1f * d.y + 2.9f) * std::sin(6.7f * d.z + 1.1f);
    return 0.86f + 0.09f * s1 + 0.05f * s2;
}

std::string_view mesh_shape_name(MeshShape shape) {
    switch (shape) {
        case MeshShape::Sphere:
            return "sphere";
        case MeshShape::Box:
            return "box";
        case MeshShape::Cylinder:
            return "cylinder";
        case MeshShape::Cone:
            return "cone";
        case MeshShape::Rock:
            return "rock";
    }
    return "sphere";
}

// The match is exact, case included, and an unknown name gives nullopt. The loop counts on the
// enum values running from 0 to kMeshShapeCount - 1 without gaps.
std::optional<MeshShape> mesh_shape_from_name(std::string_view name) {
    for (int i = 0; i < kMeshShapeCount; ++i) {
        const auto shape = static_cast<MeshShape>(i);
        if (mesh_shape_name(shape) == name)
            return shape;
    }
    return std::nullopt;
}

int mesh_lod_count(MeshShape shape) {
    switch (shape) {
        case MeshShape::Sphere:
            return 6;
        case MeshShape::Box:
            return 1;
        default:
            return 2;
    }
}

MeshData generate_mesh(MeshShape shape, int lod) {
    // A level out of range becomes the nearest there is: box level 3 turns into 0, sphere level 9
    // into 5.
    lod = std::clamp(lod, 0, mesh_lod_count(shape) - 1);
    switch (shape) {
        case MeshShape::Sphere:
            switch (lod) {
                case 0:
                    return ico_sphere(0);  // 20 triangles
                case 1:
                    return ico_sphere(1);  // 80
                case 2:
                    return uv_sphere(16, 10);
                case 3:
                    return uv_sphere(32, 20);
                case 4:
                    return uv_sphere(64, 40);
                default:
                    return uv_sphere(128, 64);  // a world filling the screen: round to a pixel
            }
        case MeshShape::Box:
            return box();
        case MeshShape::Cylinder:
            return cylinder(lod == 0 ? 5 : 24);  // 20 or 92 triangles
        case MeshShape::Cone:
            return cone(lod == 0 ? 6 : 24);  // 10 or 46 triangles
        case MeshShape::Rock:
            return rock(lod);
    }
    return box();
}

// The distance to the farthest vertex: sqrt(3) / 2 for the box, sqrt(0.25 + 1) for the cylinder,
// sqrt(0.25 + 0.25) at the cone's base rim. If a shape grows, its value must grow too, or culling
// would drop it while it is still in view.
float mesh_bounding_radius(MeshShape shape) {
    switch (shape) {
        case MeshShape::Sphere:
            return 0.5f;
        case MeshShape::Box:
            return 0.8660254f;
        case MeshShape::Cylinder:
            return 1.1180340f;
        case MeshShape::Cone:
            return 0.7071068f;
        case MeshShape::Rock:
            return 0.5f;
    }
    return 1.0f;
}

int mesh_lod_for_size(MeshShape shape, float radiusPixels) {
    // Written as a negated test so that NaN also lands on the coarsest level.
    if (!(radiusPixels > 0.0f))
        return 0;
    if (shape == MeshShape::Sphere) {
        if (radiusPixels < 6.0f)
            return 0;
        if (radiusPixels < 20.0f)
            return 1;
        if (radiusPixels < 60.0f)
            return 2;
        if (radiusPixels < 180.0f)
            return 3;
        if (radiusPixels < 480.0f)
            return 4;
        return 5;
    }
    // The other shapes go straight from coarsest to finest at 10 pixels; for the box, with its one
    // level, both are 0.
    return radiusPixels < 10.0f ? 0 : mesh_lod_count(shape) - 1;
}

}  // namespace eng
