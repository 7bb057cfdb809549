// Many bodies: one instanced draw per mesh and level, small bodies at their coarsest level,
// bodies out of view culled, and the frame within its triangle budget.

#include <gtest/gtest.h>

#include "engine/render/trail.h"
#include "tests/render/offscreen.h"

namespace {

TEST(Instancing, AThousandSmallBodiesStayWithinTheBudget) {
    test::Offscreen view(640, 360);
    ASSERT_TRUE(view.ready());
    view.camera({0, 40, -160}, glm::normalize(eng::Vec3(0, -0.25f, 1)));
    view.sun({1, -0.4f, 0.6f});
    view.body(eng::MeshShape::Sphere, {-40, 0, 0}, 40.0f, {0.3f, 0.5f, 1, 1});
    view.body(eng::MeshShape::Sphere, {60, 0, 20}, 24.0f, {1, 0.5f, 0.3f, 1});
    const eng::MeshShape small[] = {eng::MeshShape::Sphere, eng::MeshShape::Box,
                                    eng::MeshShape::Rock, eng::MeshShape::Cylinder,
                                    eng::MeshShape::Cone};
    for (int i = 0; i < 1000; ++i) {
        const float a = static_cast<float>(i) * 0.0314f,
                    r = 50.0f + static_cast<float>(i % 37) * 2.0f;
        view.body(small[i % 5],
                  {r * std::cos(a), static_cast<float>(i % 11) - 5.0f, r * std::sin(a)}, 0.8f);
    }
    view.frame();
    view.save("thousand");
    const eng::RenderStats& s = view.renderer().stats();
    EXPECT_EQ(s.meshesDrawn + s.meshesCulled, 1002);
    EXPECT_GT(s.meshesDrawn, 900);
    EXPECT_LT(s.triangles, 30000);
    EXPECT_LT(s.drawCalls, 20) << "instanced: a draw per mesh and level, not per body";
}

TEST(Instancing, BodiesOutOfViewAreCulledAndHiddenOnesNotDrawn) {
    test::Offscreen view(160, 90);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, 0});
    view.body(eng::MeshShape::Sphere, {0, 0, 10}, 1.0f);    // ahead
    view.body(eng::MeshShape::Sphere, {0, 0, -10}, 1.0f);   // behind
    view.body(eng::MeshShape::Sphere, {100, 0, 10}, 1.0f);  // far to the right
    // A big body whose centre is out of view but whose edge reaches in is kept.
    view.body(eng::MeshShape::Sphere, {12, 0, 10}, 10.0f);
    eng::MeshRenderer* hidden = view.body(eng::MeshShape::Box, {0, 2, 10}, 1.0f);
    hidden->set_enabled(false);
    view.frame();
    EXPECT_EQ(view.renderer().stats().meshesDrawn, 2);
    EXPECT_EQ(view.renderer().stats().meshesCulled, 2);
    hidden->set_enabled(true);
    view.frame();
    EXPECT_EQ(view.renderer().stats().meshesDrawn, 3);
    view.world().destroy(&hidden->game_object());
    view.frame();
    EXPECT_EQ(view.renderer().stats().meshesDrawn, 2) << "a destroyed body is gone at once";
}

TEST(Instancing, ARendererMadeAfterTheSceneFindsItsBodies) {
    // The presented runner may load a scene before its renderer exists.
    test::Offscreen view(160, 90);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, -10});
    view.body(eng::MeshShape::Sphere, {0, 0, 0}, 3.0f)->emission = {1, 1, 1, 1};
    view.frame();
    EXPECT_EQ(view.renderer().stats().meshesDrawn, 1);
    // A new renderer on the same world (the first one gone) sees the scene as it is.
    view.replace_renderer();
    view.frame();
    EXPECT_EQ(view.renderer().stats().meshesDrawn, 1);
    EXPECT_GT(view.pixel(80, 45).sum(), 700);
}

}  // namespace

namespace {

TEST(NonFinite, BodiesAndCamerasWithNaNAreSkippedNotDrawn) {
    test::Offscreen view(160, 90);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -10});
    const float nan = std::nanf("");
    view.body(eng::MeshShape::Sphere, {0, 0, 0}, 3.0f)->emission = {1, 1, 1, 1};
    view.body(eng::MeshShape::Sphere, {nan, 0, 0}, 1.0f);
    view.body(eng::MeshShape::Box, {0, 0, 0}, nan);
    auto* trail = view.body(eng::MeshShape::Box, {2, 2, 0}, 0.1f)
                      ->game_object()
                      .add_component<eng::TrailRenderer>();
    view.frame();
    trail->game_object().set_position({nan, 0, 0});
    view.frame();
    EXPECT_EQ(view.renderer().stats().meshesDrawn, 1);
    EXPECT_GT(view.pixel(80, 45).sum(), 700);
    camera->game_object().set_position({nan, nan, nan});
    view.frame();
    EXPECT_LT(view.brightness(0, 0, 160, 90), 160 * 90 * 3 * 5) << "an empty sky, no crash";
}

}  // namespace
