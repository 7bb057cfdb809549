// One-shot effects flash and go once their particles end; trails follow the trail option.

#include <gtest/gtest.h>

#include "Scripts/Trail_Control_CS.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

class Effects : public stage::StageTest {};

TEST_F(Effects, AFlashLastsAMomentAndTheEffectGoesWithItsParticles) {
    struct Case {
        const char* effect;
        bool light;
    };
    const Case cases[] = {{"Explosion", true}, {"Crash_Burn", true}, {"Debris_Spark", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        const eng::Ref<eng::GameObject> fx = spawn(c.effect, Vec3(0, 50, 0));
        const uint64_t born = world.time().frame_count();
        eng::Light* light = fx->get_component<eng::Light>();
        ASSERT_EQ(light != nullptr, c.light);
        step();
        if (light) {
            EXPECT_TRUE(light->enabled()) << "the flash is on";
            step(5);  // 0.1 s: past the 0.08 s flash
            EXPECT_FALSE(light->enabled());
        }
        const float lifetime = fx->get_component<eng::ParticleSystem>()->startLifetime;
        while (fx && world.time().frame_count() < born + 500)
            step();
        EXPECT_FALSE(fx) << "removed once its particles have ended";
        EXPECT_GE((world.time().frame_count() - born) * stage::kStep, lifetime) << "not before";
    }
}

TEST_F(Effects, TrailsFollowTheTrailOption) {
    Option_Data& options = *General_Settings_CS::Current_Option_Data;
    options.Draw_Trail = false;
    craft(Vec3(0, 100, 0), Vec3(10, 0, 0));
    step(20);
    std::vector<Trail_Control_CS*> controls = world.find_components<Trail_Control_CS>();
    ASSERT_EQ(controls.size(), 1u);
    const auto* trail = world.find_components<eng::TrailRenderer>()[0];
    EXPECT_EQ(trail->time(), 0.0f);
    EXPECT_TRUE(trail->points().empty()) << "a trail of time 0 draws nothing";
    options.Draw_Trail = true;
    controls[0]->Switch_Trail();
    EXPECT_EQ(trail->time(), 6.0f) << "the authored length comes back";
    step(20);
    EXPECT_FALSE(trail->points().empty());
}

}  // namespace
