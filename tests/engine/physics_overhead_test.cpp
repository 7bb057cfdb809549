// The side-by-side speed bench compares the game's step with a bare Bullet world of the same
// bodies; the comparison only means something while the two are the same simulation, in the
// simple scene and in the crowded one (overlapping fields, craft of two colliders, contacts,
// strays far out).

#include <gtest/gtest.h>

#include "bench/overhead_scene.h"

namespace {

TEST(PhysicsOverheadScene, GameAndBareWorldStayTheSameSimulation) {
    struct Case {
        overhead::Scene scene;
        int bodies;
    };
    for (const Case& c :
         {Case{overhead::Scene::Simple, 300}, Case{overhead::Scene::Crowded, 400}}) {
        SCOPED_TRACE(overhead::name_of(c.scene));
        overhead::GameSide game(c.bodies, c.scene);
        overhead::BareSide bare(game);
        const int planets = static_cast<int>(overhead::planets_of(c.scene).size());
        ASSERT_EQ(game.physics.body_count(), c.bodies);
        ASSERT_EQ(bare.dynamics.getNumCollisionObjects(), c.bodies + planets);

        EXPECT_EQ(overhead::largest_gap(game, bare), 0.0f);
        const eng::Vec3 start = game.bodies[0]->position();
        for (int i = 0; i < 600; ++i) {
            game.step();
            bare.step();
        }
        EXPECT_LE(overhead::largest_gap(game, bare), 1e-4f);
        // And they did move: an idle pair of worlds would agree too.
        EXPECT_GT(glm::length(game.bodies[0]->position() - start), 10.0f);
    }
}

}  // namespace
