#pragma once
// Procedural meshes, generated on the CPU (no GL here, so tests and headless code can use them).
//
// Every shape fits the unit sizes of the usual primitives, in the object's local frame:
//   sphere    diameter 1, centred
//   box       1 x 1 x 1, centred
//   cylinder  diameter 1, height 2 along +Y, centred
//   cone      base diameter 1 at y = -0.5, apex at y = +0.5
//   rock      a lumpy low-poly stone within diameter 1, flat shaded
// Triangles are wound clockwise when seen from outside (the left-handed convention: the cross
// product (b - a) x (c - a) points out of the surface). Each shape comes in levels of detail,
// 0 the coarsest; the renderer picks one from the size on screen.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

enum class MeshShape { Sphere, Box, Cylinder, Cone, Rock };
constexpr int kMeshShapeCount = 5;

// Scene-file names: "sphere", "box", "cylinder", "cone", "rock".
std::string_view mesh_shape_name(MeshShape shape);
std::optional<MeshShape> mesh_shape_from_name(std::string_view name);

struct MeshVertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec2 uv{0.0f};
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
    int triangle_count() const { return static_cast<int>(indices.size() / 3); }
};

// Levels of detail of a shape (at least 1).
int mesh_lod_count(MeshShape shape);
MeshData generate_mesh(MeshShape shape, int lod);
// Radius of a sphere around the local origin that holds every vertex of every level.
float mesh_bounding_radius(MeshShape shape);
// The level for a shape whose bounding sphere covers `radiusPixels` on screen.
int mesh_lod_for_size(MeshShape shape, float radiusPixels);
// The rock's distance from its centre along a unit direction, as a fraction of 0.5 (its
// vertices lie at direction * 0.5 * rock_radius(direction)); between 0.72 and 1.
float rock_radius(const Vec3& direction);

}  // namespace eng
