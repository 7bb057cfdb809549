// Pause, quit and reload, and the shared settings every scene reads.

#include <gtest/gtest.h>

#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/physics/physics.h"
#include "tests/support/headless_engine.h"

namespace {

// Runs the game controller in a headless engine with the "sandbox" scene loaded and checks what
// its calls leave on the world's clock, scene and application flags. Each fixture test gets its
// own engine and takes the controller from the static Instance once a frame has run. The settings
// tests at the end use no fixture, as what they check lives in statics outside any scene.
struct ControllerTest : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    Game_Controller_CS* controller = nullptr;
    void SetUp() override {
        headless.load("sandbox");
        // The gravity test steps no frame of its own, so it relies on this one.
        headless.frames(1);
        controller = Game_Controller_CS::Instance.get();
        ASSERT_NE(controller, nullptr);
    }
};

TEST_F(ControllerTest, StartSwitchesEngineGravityOff) {
    EXPECT_EQ(headless.physics().gravity(), eng::Vec3(0.0f));
}

TEST_F(ControllerTest, ResumeAlwaysRunsAtFullSpeedAndTheFlagIsNotACounter) {
    // Half speed beforehand tells the two outcomes apart: restoring the old scale would give 0.5,
    // resuming gives 1.
    world.time().set_time_scale(0.5f);
    controller->Pause(true);
    EXPECT_TRUE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(world.time().time_scale(), 0.0f);
    // Two pauses and one resume: a counter would still stand at 1 and keep the game paused.
    controller->Pause(true);
    controller->Pause(false);
    EXPECT_FALSE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(world.time().time_scale(), 1.0f);
}

TEST_F(ControllerTest, EscapeQuitsAlsoWhilePaused) {
    controller->Pause(true);
    world.input().begin_frame();
    world.input().press_key(eng::keys::Escape);
    headless.engine().frame(1.0f / 60.0f);
    EXPECT_TRUE(world.app().quitRequested);
    EXPECT_FALSE(world.app().runInBackground);
}

TEST_F(ControllerTest, ReloadWhilePausedGivesARunningScene) {
    // Taken before the reload, because the plain pointer can't show that its object is gone.
    const eng::Ref<Game_Controller_CS> old = controller;
    controller->Pause(true);
    controller->Reload_Scene();
    headless.frames(2);
    // The flag is static, so it doesn't go away with the old controller and has to be cleared.
    EXPECT_FALSE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_EQ(world.scene_name(), "sandbox");
    // The new controller may be made where the old one was: the handle tells them apart.
    EXPECT_EQ(old.get(), nullptr) << "the old controller went with its scene";
    EXPECT_NE(Game_Controller_CS::Instance.get(), nullptr) << "a new controller took over";
}

TEST_F(ControllerTest, SwitchCursorTogglesVisibilityAndLock) {
    controller->Switch_Cursor();
    EXPECT_FALSE(world.app().cursorVisible);
    EXPECT_TRUE(world.app().cursorLocked);
    controller->Switch_Cursor();
    EXPECT_TRUE(world.app().cursorVisible);
    EXPECT_FALSE(world.app().cursorLocked);
}

TEST(GeneralSettings, FreshDefaultsAndReplacingTheRecord) {
    test::prepare_registry();
    // Bound to the record held at this moment; it must not be read after the pointer is replaced
    // below.
    const Option_Data& o = *General_Settings_CS::Current_Option_Data;
    EXPECT_TRUE(o.Enable_Bloom && o.Draw_Trail && o.Planet_Shade && o.Enable_BGM &&
                o.Enable_Sound && o.Spawn_Debris);
    EXPECT_FALSE(o.Show_Log);
    EXPECT_EQ(o.Rendering_Index, 0);
    EXPECT_EQ(o.Target_FPS_Index, 0);
    EXPECT_EQ(General_Settings_CS::Debris_Limit(), 200);

    auto replacement = std::make_shared<Option_Data>();
    replacement->Debris_Limit_Index = 3;
    General_Settings_CS::Current_Option_Data = replacement;
    EXPECT_EQ(General_Settings_CS::Debris_Limit(), 800) << "readers see the new record at once";
}

TEST(GeneralSettings, StaticsSurviveASceneLoad) {
    test::HeadlessEngine headless;
    General_Settings_CS::Current_Selected_Scene_Index = 2;
    General_Settings_CS::IsSwitchPlanetPlusButtonPressing = true;
    // The first load builds the scene and the second replaces it, so the values must outlast both.
    headless.load("sandbox");
    headless.load("sandbox");
    EXPECT_EQ(General_Settings_CS::Current_Selected_Scene_Index, 2);
    EXPECT_TRUE(General_Settings_CS::IsSwitchPlanetPlusButtonPressing);
}

}  // namespace
