// The side-by-side speed bench compares the game's step with a bare Bullet world of the same
// bodies; the comparison only means something while the two are the same simulation.

#include <gtest/gtest.h>

#include "bench/overhead_scene.h"

namespace {

TEST(PhysicsOverheadScene, GameAndBareWorldStayTheSameSimulation) {
    overhead::GameSide game(300);
    overhead::BareSide bare(game);
    ASSERT_EQ(game.physics.body_count(), 300);
    ASSERT_EQ(bare.dynamics.getNumCollisionObjects(), 301);  // the bodies and the planet

    // Every body starts inside the field, so both sides pull all of them.
    EXPECT_EQ(overhead::largest_gap(game, bare), 0.0f);
    eng::Vec3 start = game.bodies[0]->position();
    for (int i = 0; i < 600; ++i) {
        game.step();
        bare.step();
    }
    EXPECT_LE(overhead::largest_gap(game, bare), 1e-4f);
    // And they did move: an idle pair of worlds would agree too.
    EXPECT_GT(glm::length(game.bodies[0]->position() - start), 10.0f);
}

}  // namespace
