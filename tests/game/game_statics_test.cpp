// The record of the game's statics: what a snapshot takes of the stage comes back with it,
// while the player's options come back as the player left them once the replay lands.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Scripts/Game_Statics.h"
#include "engine/core/world.h"
#include "tests/support/headless_engine.h"

namespace {

TEST(GameStatics, TheStageGoesBackAndThePlayersOptionsStay) {
    test::prepare_registry();
    using G = General_Settings_CS;
    Game_Controller_CS::Is_Paused = true;
    Planet_Manager_CS::Closest_Planet_Name.assign("Moon");
    G::IsCameraButtonPressing = true;
    G::Current_Option_Data->Enable_BGM = false;  // as the snapshot's moment had it
    std::vector<std::byte> snapshot;
    Game_Statics::take(snapshot);

    // Later: the stage moved on and the player changed the options.
    Game_Controller_CS::Is_Paused = false;
    Planet_Manager_CS::Closest_Planet_Name.assign("Blue Marble");
    G::IsCameraButtonPressing = false;
    G::Current_Option_Data->Enable_BGM = true;
    G::Current_Option_Data->Debris_Limit_Index = 3;
    G::Show_Predicted_Path = true;

    // A rewind from the snapshot: the frames played again have the stage and the options of
    // then, also when a second rewind starts before the first has landed.
    Game_Statics::put_back(snapshot);
    Game_Statics::put_back(snapshot);
    EXPECT_TRUE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(Planet_Manager_CS::Closest_Planet_Name.view(), "Moon");
    EXPECT_TRUE(G::IsCameraButtonPressing);
    EXPECT_FALSE(G::Current_Option_Data->Enable_BGM);
    EXPECT_EQ(G::Current_Option_Data->Debris_Limit_Index, 0);
    EXPECT_FALSE(G::Show_Predicted_Path);

    // Landed: the player's options of now are back; the stage stays as it was then.
    eng::World world;
    Game_Statics::replay_landed(world);
    EXPECT_TRUE(G::Current_Option_Data->Enable_BGM);
    EXPECT_EQ(G::Current_Option_Data->Debris_Limit_Index, 3);
    EXPECT_TRUE(G::Show_Predicted_Path);
    EXPECT_TRUE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(Planet_Manager_CS::Closest_Planet_Name.view(), "Moon");

    // A landing with no replay begun changes nothing.
    G::Current_Option_Data->Enable_BGM = false;
    Game_Statics::replay_landed(world);
    EXPECT_FALSE(G::Current_Option_Data->Enable_BGM);
    test::prepare_registry();
}

}  // namespace
