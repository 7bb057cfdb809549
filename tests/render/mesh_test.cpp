// The procedural meshes: outward winding (what culling relies on), unit normals, bounds that
// hold every vertex (what view culling relies on), and triangle counts within the frame
// budget for small bodies.

#include <gtest/gtest.h>

#include "engine/render/mesh.h"

namespace {

TEST(Mesh, EveryLevelIsWoundOutwardAndInsideItsBounds) {
    for (int s = 0; s < eng::kMeshShapeCount; ++s) {
        const auto shape = static_cast<eng::MeshShape>(s);
        const float bound = eng::mesh_bounding_radius(shape);
        for (int lod = 0; lod < eng::mesh_lod_count(shape); ++lod) {
            const eng::MeshData m = eng::generate_mesh(shape, lod);
            SCOPED_TRACE(std::string(eng::mesh_shape_name(shape)) + " level " +
                         std::to_string(lod));
            ASSERT_GT(m.triangle_count(), 0);
            ASSERT_EQ(m.indices.size() % 3, 0u);
            for (const eng::MeshVertex& v : m.vertices) {
                EXPECT_LE(glm::length(v.position), bound + 1e-5f);
                EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
            }
            int inward = 0;
            for (size_t i = 0; i < m.indices.size(); i += 3) {
                const eng::Vec3 a = m.vertices[m.indices[i]].position;
                const eng::Vec3 b = m.vertices[m.indices[i + 1]].position;
                const eng::Vec3 c = m.vertices[m.indices[i + 2]].position;
                // Every shape is convex or star-shaped around its centre: the face normal
                // points away from the centre.
                if (glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f) <= 0.0f)
                    ++inward;
            }
            EXPECT_EQ(inward, 0);
        }
    }
}

TEST(Mesh, SmallBodiesFitTheFrameBudget) {
    // 1,000 small bodies and two planets must stay under 30,000 triangles a frame.
    for (int s = 0; s < eng::kMeshShapeCount; ++s) {
        const auto shape = static_cast<eng::MeshShape>(s);
        const int small =
            eng::generate_mesh(shape, eng::mesh_lod_for_size(shape, 3.0f)).triangle_count();
        EXPECT_LE(small, 20) << eng::mesh_shape_name(shape);
    }
    const int planet = eng::generate_mesh(eng::MeshShape::Sphere,
                                          eng::mesh_lod_for_size(eng::MeshShape::Sphere, 300.0f))
                           .triangle_count();
    EXPECT_LE(20 * 1000 + 2 * planet, 30000);
}

TEST(Mesh, NamesRoundTrip) {
    for (int s = 0; s < eng::kMeshShapeCount; ++s) {
        const auto shape = static_cast<eng::MeshShape>(s);
        EXPECT_EQ(eng::mesh_shape_from_name(eng::mesh_shape_name(shape)), shape);
    }
    EXPECT_FALSE(eng::mesh_shape_from_name("cube").has_value());
}

}  // namespace
