#pragma once
// Planet surfaces made from a short description (no image files): continents with coasts and
// polar ice, dunes and dry lakes, cracked ice, cratered rock, the bands of a gas giant.
//
// The renderer makes a surface the first time it draws a description it has not seen, keeps it
// while it lives (one per distinct description, shared by every mesh that has it) and frees it
// with itself; headless runs make nothing. This file is the CPU side and needs no GL, so tests
// can look at what it makes.
//
// A surface is two cube maps over the directions from the mesh's centre, in its local frame
// (the poles lie on the local Y axis):
//   albedo  rgb the ground's colour; alpha 255 where open water lies (it alone glints)
//   relief  the ground's normal in the local frame, as rgb = normal * 0.5 + 0.5
// The same description and size always give the same bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

enum class SurfaceKind { None, Terran, Desert, Ice, Rocky, Gas };
constexpr int kSurfaceKindCount = 6;

// Scene-file names: "none", "terran", "desert", "ice", "rocky", "gas".
std::string_view surface_kind_name(SurfaceKind kind);
std::optional<SurfaceKind> surface_kind_from_name(std::string_view name);

struct SurfaceDesc {
    SurfaceKind kind = SurfaceKind::None;
    int seed = 1;                        // another seed, another world of the same kind
    Vec3 sea{0.04f, 0.15f, 0.42f};       // open water; rocky: the dark lowland plains; gas: storms
    Vec3 land{0.2f, 0.42f, 0.15f};       // lowland; gas: the dark belts
    Vec3 highland{0.52f, 0.45f, 0.32f};  // mountains and dry land; gas: the light zones
    Vec3 ice{0.93f, 0.95f, 1.0f};        // polar caps and snow
    float seaLevel = 0.6f;  // fraction of the surface under water (rocky: under dark plains), 0..1
    float iceCaps = 0.06f;  // fraction of the surface under polar ice, 0..1
    float relief = 0.5f;    // how strongly mountains and craters shade, 0 (flat) .. 1
    int craters = 0;        // how many craters, 0..400
    // The ground lies on the rock mesh's lumps (see rock_radius), so its normals follow them:
    // a rock is shaded smoothly though its mesh has few faces.
    bool rockShape = false;

    // The same description with every value made usable: non-finite numbers take their
    // default, fractions and colours are clamped to [0, 1], craters to [0, 400].
    SurfaceDesc sanitized() const;
};

// An order over descriptions, for the renderer's cache (compare sanitized descriptions only).
bool operator<(const SurfaceDesc& a, const SurfaceDesc& b);
bool operator==(const SurfaceDesc& a, const SurfaceDesc& b);

struct SurfaceMaps {
    int size = 0;
    // Faces in the GL's order (+X, -X, +Y, -Y, +Z, -Z), size x size RGBA texels each, rows in
    // the order the GL reads them.
    std::array<std::vector<uint8_t>, 6> albedo;
    std::array<std::vector<uint8_t>, 6> relief;
};

// Makes the two maps of a description, `size` texels along each face's edge (at least 8).
// A description of kind None gives a plain white, flat surface.
SurfaceMaps generate_surface(const SurfaceDesc& desc, int size);

// The unit direction through a cube-map face at face coordinates s, t in [-1, 1] (the GL's
// layout: t grows down the face's rows). Coordinates past the edge reach into the next face.
Vec3 cube_face_direction(int face, float s, float t);

}  // namespace eng
