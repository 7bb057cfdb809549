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

// The options panel switches trails on objects that have not had their first frame yet (bodies
// made inactive, or just made): the trail must keep its authored length for when it is shown.
TEST_F(Effects, ATrailSwitchedOffBeforeItsFirstFrameKeepsItsLength) {
    Option_Data& options = *General_Settings_CS::Current_Option_Data;
    for (const bool activeAtSwitch : {false, true}) {
        SCOPED_TRACE(activeAtSwitch ? "just made" : "on an inactive object");
        const std::string name = activeAtSwitch ? "Trail_New" : "Trail_Inactive";
        eng::GameObject* o = world.create_object(name);
        o->set_active(activeAtSwitch);
        auto* trail = o->add_component<eng::TrailRenderer>();
        trail->set_time(4.0f);
        auto* control = o->add_component<Trail_Control_CS>();
        test::set_field(*control, "thisTrailRenderer", "\"" + name + "\"");
        options.Draw_Trail = false;
        control->Switch_Trail();  // before the control's first frame
        EXPECT_EQ(trail->time(), 0.0f);
        o->set_active(true);
        step();  // the control's first frame reads the option again
        EXPECT_EQ(trail->time(), 0.0f);
        options.Draw_Trail = true;
        control->Switch_Trail();
        EXPECT_EQ(trail->time(), 4.0f) << "the authored length, not the 0 it was switched to";
        world.destroy(o);
        step();
    }
}

}  // namespace
