// Trails, particles and lens flares in the picture.

#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "tests/render/offscreen.h"

namespace {

using eng::Vec3;

TEST(TrailPicture, AppearsBehindTheBodyAndGoesAtTimeZero) {
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, -20});
    eng::GameObject* body = view.world().create_object("Body");
    body->set_position({-8, 0, 0});
    auto* trail = body->add_component<eng::TrailRenderer>();
    trail->set_time(5.0f);
    // Equal widths and colours at both ends keep the trail uniform, so one set of thresholds fits
    // the old end at x = -6 as well as the new one at x = 6.
    trail->startWidth = trail->endWidth = 0.8f;
    trail->startColor = trail->endColor = {0, 1, 0, 1};
    view.frame();
    // Taken before the body moves, as the baseline that the picture at time 0 is compared with
    // further down.
    const std::vector<unsigned char> empty = view.pixels();
    for (int i = 0; i < 40; ++i) {  // to x = +8
        body->set_position(body->position() + Vec3(0.4f, 0, 0));
        view.frame();
    }
    view.save("trail_on");
    // The path it took is green; above and below it the sky is still black.
    for (float x : {-6.0f, -2.0f, 0.0f, 3.0f, 6.0f}) {
        const test::Rgb on = view.pixel_at(camera->world_to_screen_point({x, 0, 0}));
        EXPECT_GT(on.g, 120) << x;
        EXPECT_LT(on.r + on.b, 40) << x;
        // The trail reaches 0.4 either side of its path, half its width of 0.8, so a probe 2 units
        // up is well clear of it.
        EXPECT_LT(view.pixel_at(camera->world_to_screen_point({x, 2.0f, 0})).sum(), 10) << x;
    }
    EXPECT_GT(view.renderer().stats().trailTriangles, 0);

    trail->set_time(0.0f);
    view.frame();
    view.save("trail_off");
    EXPECT_EQ(view.count_differences(empty, 2), 0) << "a trail of time 0 draws nothing";
    EXPECT_EQ(view.renderer().stats().trailTriangles, 0);

    // Back on: only the path made from now on shows.
    trail->set_time(5.0f);
    // Five steps of 0.4 lift the body from (8, 0) to (8, 2), so y = 1 is halfway along the new
    // path, while x = 0 lies on the old one, which must not come back.
    for (int i = 0; i < 5; ++i) {
        body->set_position(body->position() + Vec3(0, 0.4f, 0));
        view.frame();
    }
    EXPECT_LT(view.pixel_at(camera->world_to_screen_point({0, 0, 0})).g, 10);
    EXPECT_GT(view.pixel_at(camera->world_to_screen_point({8, 1.0f, 0})).g, 120);
}

TEST(ParticlePicture, ABurstBrightensAroundItsObjectUntilItEnds) {
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    view.camera({0, 0, -10});
    eng::GameObject* o = view.world().create_object("Effect", nullptr, true);
    auto* ps = o->add_component<eng::ParticleSystem>();
    ps->burstCount = 200;
    ps->startSpeed = 2.0f;
    ps->startLifetime = 0.3f;
    ps->duration = 0.1f;
    ps->startSize = 0.6f;
    ps->startColor = {1, 0.6f, 0.2f, 1};
    ps->endColor = {1, 0.2f, 0, 0};
    // The burst's settings are filled in before construction is finished.
    view.world().finish_construction(*o);
    view.frame();
    view.frame();
    view.save("particles");
    EXPECT_EQ(view.renderer().stats().particles, 200);
    EXPECT_GT(view.pixel(160, 90).r, 150);
    // Duration 0.1 plus lifetime 0.3 makes 0.4 s, which these frames must outlast before the
    // system counts as stopped.
    for (int i = 0; i < 30; ++i)
        view.frame();
    EXPECT_TRUE(ps->is_stopped());
    EXPECT_LT(view.pixel(160, 90).sum(), 10);
}

TEST(FlarePicture, SpritesFollowTheSourceAndIntensity) {
    test::Offscreen view(320, 180);
    ASSERT_TRUE(view.ready());
    eng::Camera* camera = view.camera({0, 0, 0});
    eng::GameObject* sun = view.world().create_object("SunFlare");
    // Off the view's axis, so that the mirrored ghosts land away from the main glow.
    sun->set_position({25, 15, 100});
    auto* flare = sun->add_component<eng::LensFlare>();
    flare->intensity = 0.0f;
    view.frame();
    const std::vector<unsigned char> none = view.pixels();
    EXPECT_EQ(view.count_differences(none, 0), 0);
    EXPECT_LT(view.brightness(0, 0, 320, 180), 10) << "intensity 0 draws nothing";

    flare->intensity = 1.0f;
    view.frame();
    view.save("flare");
    const Vec3 source = camera->world_to_screen_point(sun->position());
    EXPECT_GT(view.pixel_at(source).sum(), 500) << "the main glow sits on the source";
    // Ghosts on the far side of the centre, mirrored from the source.
    const int mx = 320 - static_cast<int>(source.x), my = 180 - static_cast<int>(source.y);
    // A source at pixel (200, 120) would put this block around (120, 60); the total must pass
    // 2880, an average of 20 for each of its 144 pixels.
    EXPECT_GT(view.brightness(mx - 6, my - 6, mx + 6, my + 6), 12 * 12 * 20);
    const long full = view.brightness(0, 0, 320, 180);

    flare->intensity = 0.4f;
    view.frame();
    const long faded = view.brightness(0, 0, 320, 180);
    EXPECT_LT(faded, full * 0.6) << "weaker and smaller as it fades";
    EXPECT_GT(faded, 0);

    // Projection mirrors points behind the camera, and this one would land at the centre of the
    // screen, so only its negative depth tells it apart. Intensity is still 0.4, so the darkness
    // comes from the position alone.
    sun->set_position({0, 0, -100});  // behind the camera: no flare
    view.frame();
    EXPECT_LT(view.brightness(0, 0, 320, 180), 10);
}

}  // namespace
