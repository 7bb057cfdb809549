// Lit bodies: the sun lights the side it shines on; meshes face the right way; the GLES
// variant of the shaders draws the same picture.

#include <gtest/gtest.h>

#include "tests/render/offscreen.h"

namespace {

using eng::Vec3;

struct SunCase {
    const char* name;
    Vec3 direction;  // the way the light travels
    // Expected brightness order on each sphere: left > right, right > left, or the face
    // toward the camera lit (centre bright) / unlit (centre dark).
    enum { LeftLit, RightLit, FrontLit, BackLit } expect;
};

class SunSide : public ::testing::TestWithParam<SunCase> {};

TEST_P(SunSide, LightsTheFacingSideOfEverySphere) {
    const SunCase& c = GetParam();
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -10});
    view.sun(c.direction);
    eng::MeshRenderer* spheres[2] = {view.body(eng::MeshShape::Sphere, {-2.5f, 0, 0}, 3.0f),
                                     view.body(eng::MeshShape::Sphere, {2.5f, 0, 0}, 3.0f)};
    view.frame();
    view.save(std::string("sun_") + c.name);
    for (eng::MeshRenderer* s : spheres) {
        const Vec3 centre = s->game_object().position();
        // Points on the sphere's outline seen from the camera, 80% of the way out.
        const Vec3 mid = camera->world_to_screen_point(centre);
        const Vec3 left = camera->world_to_screen_point(centre + Vec3(-1.2f, 0, 0));
        const Vec3 right = camera->world_to_screen_point(centre + Vec3(1.2f, 0, 0));
        ASSERT_GT(mid.z, 0.0f);
        const int l = view.pixel_at(left).sum(), r = view.pixel_at(right).sum();
        const int m = view.pixel_at(mid).sum();
        switch (c.expect) {
            case SunCase::LeftLit:
                EXPECT_GT(l, r + 150) << "left " << l << " right " << r;
                break;
            case SunCase::RightLit:
                EXPECT_GT(r, l + 150) << "left " << l << " right " << r;
                break;
            case SunCase::FrontLit:
                EXPECT_GT(m, 500) << "centre " << m;
                break;
            case SunCase::BackLit:
                // Only ambient light reaches the face toward the camera.
                EXPECT_LT(m, 120) << "centre " << m;
                EXPECT_GT(m, 0) << "ambient light keeps the dark side visible";
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SunSide,
    ::testing::Values(SunCase{"FromTheLeft", {1, 0, 0}, SunCase::LeftLit},
                      SunCase{"FromTheRight", {-1, 0, 0}, SunCase::RightLit},
                      SunCase{"FromBehindTheCamera", {0, 0, 1}, SunCase::FrontLit},
                      SunCase{"FromBehindTheSpheres", {0, 0, -1}, SunCase::BackLit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lighting, EveryShapeShowsItsLitOutsideToTheCamera) {
    // A mesh wound the wrong way would be culled or show its inside (unlit from the front).
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -12});
    view.sun({0.2f, -0.3f, 1.0f});
    const eng::MeshShape shapes[] = {eng::MeshShape::Sphere, eng::MeshShape::Box,
                                     eng::MeshShape::Cylinder, eng::MeshShape::Cone,
                                     eng::MeshShape::Rock};
    std::vector<eng::MeshRenderer*> bodies;
    for (int i = 0; i < 5; ++i)
        bodies.push_back(view.body(shapes[i], {-6.0f + 3.0f * static_cast<float>(i), 0, 0}, 1.6f));
    view.frame();
    view.save("shapes");
    for (eng::MeshRenderer* b : bodies) {
        const test::Rgb p =
            view.pixel_at(camera->world_to_screen_point(b->game_object().position()));
        EXPECT_GT(p.sum(), 400) << eng::mesh_shape_name(b->mesh);
    }
}

TEST(Lighting, ColourEmissionAndPointLights) {
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -10});
    // No sun: the red body shows only ambient light, the emissive one glows green, and the
    // one next to a point light is lit by it until the light is switched off.
    eng::MeshRenderer* red = view.body(eng::MeshShape::Sphere, {-3, 0, 0}, 2.0f, {1, 0, 0, 1});
    eng::MeshRenderer* glow = view.body(eng::MeshShape::Sphere, {0, 0, 0}, 2.0f, {0, 0, 0, 1});
    glow->emission = {0, 1, 0, 1};
    eng::MeshRenderer* lit = view.body(eng::MeshShape::Sphere, {3, 0, 0}, 2.0f);
    eng::GameObject* lamp = view.world().create_object("Lamp");
    lamp->set_position({3, 0, -2.5f});
    eng::Light* flash = lamp->add_component<eng::Light>();
    flash->type = eng::LightType::Point;
    flash->range = 6.0f;
    flash->intensity = 2.0f;
    view.frame();
    view.save("colour_emission_point");
    auto at = [&](eng::MeshRenderer* m) {
        return view.pixel_at(camera->world_to_screen_point(m->game_object().position()));
    };
    const test::Rgb r = at(red), g = at(glow), l = at(lit);
    EXPECT_LT(r.sum(), 80);
    EXPECT_GT(r.r, r.g);
    EXPECT_GT(g.g, 200);
    EXPECT_LT(g.r + g.b, 20);
    EXPECT_GT(l.sum(), 400);
    flash->set_enabled(false);
    view.frame();
    EXPECT_LT(at(lit).sum(), 80) << "a disabled light lights nothing";
}

TEST(Lighting, GlesShadersDrawTheSamePicture) {
    test::Offscreen desktop(200, 120);
    ASSERT_TRUE(desktop.ready());
    std::vector<unsigned char> reference;
    {
        desktop.camera({0, 0, -10});
        desktop.sun({1, -0.5f, 0.5f});
        desktop.body(eng::MeshShape::Sphere, {0, 0, 0}, 4.0f, {0.8f, 0.6f, 0.4f, 1});
        desktop.frame();
        reference = desktop.pixels();
    }
    test::Offscreen es(200, 120, /*gles=*/true);
    ASSERT_TRUE(es.ready());
    ASSERT_TRUE(es.window().gles());
    es.camera({0, 0, -10});
    es.sun({1, -0.5f, 0.5f});
    es.body(eng::MeshShape::Sphere, {0, 0, 0}, 4.0f, {0.8f, 0.6f, 0.4f, 1});
    es.frame();
    es.save("gles");
    ASSERT_EQ(es.pixels().size(), reference.size());
    EXPECT_LT(es.count_differences(reference), es.width() * es.height() / 100)
        << "pixels that differ";
    EXPECT_GT(es.pixel(100, 60).sum(), 200) << "the sphere is drawn";
}

}  // namespace
