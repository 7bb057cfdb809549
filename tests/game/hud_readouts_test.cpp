// The registry's read-outs describe this frame's selected craft: the closest planet and the
// distance to its surface come from this frame's search, also in the frame of a launch.

#include <gtest/gtest.h>

#include "Scripts/Planet_Manager_CS.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

// The fixture's Rock (radius 20 at the origin) and Ember (radius 10 at (200, 0, 0)) below a
// planet manager made after the registry, so its frame call comes after the registry's.
class Readouts : public stage::StageTest {
public:
    void SetUp() override {
        StageTest::SetUp();
        eng::GameObject* root = world.create_object("Planets");
        planet->game_object().set_parent(root);
        eng::GameObject* e = world.create_object("Ember", root);
        e->set_position(Vec3(200, 0, 0));
        auto* ember = e->add_component<Planet_Gravity_CS>();
        ember->Name = "Ember";
        ember->Radius = 10.0f;
        ember->Planet_Transform = e;
        root->add_component<Planet_Manager_CS>();
        step();
    }
    const std::string& closest() const { return registry->closestPlanetText->text; }
    const std::string& surface() const { return registry->surfaceDistText->text; }
    // The distance the planet manager found this frame, as the read-out writes it.
    static std::string searched_surface() {
        return fmt::format("To surface = {:.1f}", Planet_Manager_CS::Closest_Planet_Surface_Dist);
    }
};

TEST_F(Readouts, TheFrameOfALaunchShowsTheNewCraftsClosestPlanet) {
    ASSERT_NE(craft(Vec3(0, 50, 0), Vec3(0)), nullptr);
    step();
    EXPECT_EQ(closest(), "Closest = Rock");
    EXPECT_EQ(surface(), searched_surface());
    const std::string nearRock = surface();

    // A second craft near Ember is selected as it registers; the same frame's read-outs
    // name its planet, not the first craft's.
    ASSERT_NE(craft(Vec3(200, 30, 0), Vec3(0)), nullptr);
    step();
    EXPECT_EQ(closest(), "Closest = Ember");
    EXPECT_EQ(surface(), searched_surface());
    EXPECT_NE(surface(), nearRock);

    registry->Switch_Debris(-1);
    step();
    EXPECT_EQ(closest(), "Closest = Rock") << "a switch back shows at once too";
}

}  // namespace
