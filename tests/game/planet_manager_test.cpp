// The planet manager: selection with wrap-around, and the closest planet to the selected craft.

#include <gtest/gtest.h>

#include "Scripts/Planet_Manager_CS.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

class Planets : public stage::StageTest {
public:
    Planet_Manager_CS* manager = nullptr;
    eng::Text* nameText = nullptr;

    // Below the manager: the fixture's Rock (radius 20 at the origin), a midpoint at (50, 0, 0)
    // and Ember (radius 20 at (100, 0, 0)) whose pull is centred elsewhere.
    void SetUp() override {
        StageTest::SetUp();
        eng::GameObject* root = world.create_object("Planets");
        planet->game_object().set_parent(root);
        add("Midpoint", Vec3(50, 0, 0), 20.0f, true, root);
        Planet_Gravity_CS* ember = add("Ember", Vec3(100, 0, 0), 20.0f, false, root);
        ember->Planet_Transform = world.create_object("Elsewhere");
        nameText = world.create_object("Planet_Name")->add_component<eng::Text>();
        manager = root->add_component<Planet_Manager_CS>();
        test::set_field(*manager, "nameText", "\"Planet_Name\"");
        step();
    }
    Planet_Gravity_CS* add(const char* name, Vec3 at, float radius, bool midpoint,
                           eng::GameObject* parent) {
        eng::GameObject* o = world.create_object(name, parent);
        o->set_position(at);
        auto* p = o->add_component<Planet_Gravity_CS>();
        p->Name = name;
        p->Radius = radius;
        p->Is_Midpoint = midpoint;
        p->Planet_Transform = o;
        return p;
    }
};

TEST_F(Planets, TheSelectionWrapsBothWays) {
    ASSERT_EQ(manager->planets().size(), 3u);
    EXPECT_EQ(Planet_Manager_CS::Selected_Planet_Script->Name, "Rock");
    manager->Switch_Planet(-1);
    EXPECT_EQ(Planet_Manager_CS::Selected_Planet_Script->Name, "Ember");
    EXPECT_EQ(nameText->text, "Ember");
    manager->Switch_Planet(1);
    manager->Switch_Planet(1);
    EXPECT_EQ(nameText->text, "Midpoint") << "a midpoint can be selected";

    // The planet buttons' flags: one switch a frame, and none while paused.
    General_Settings_CS::IsSwitchPlanetPlusButtonPressing = true;
    General_Settings_CS::IsSwitchPlanetMinusButtonPressing = true;
    Game_Controller_CS::Instance->Pause(true);
    headless.frames(3, stage::kStep);
    EXPECT_EQ(nameText->text, "Midpoint");
    Game_Controller_CS::Instance->Pause(false);
    step();
    EXPECT_EQ(nameText->text, "Ember") << "plus first";
    EXPECT_TRUE(General_Settings_CS::IsSwitchPlanetMinusButtonPressing);
    step();
    EXPECT_EQ(nameText->text, "Midpoint");
    EXPECT_FALSE(General_Settings_CS::IsSwitchPlanetMinusButtonPressing);
}

TEST_F(Planets, TheClosestPlanetIsFoundFromTheSelectedCraft) {
    struct Case {
        const char* name;
        Vec3 at;
        const char* closest;
        float surface;
    };
    const Case cases[] = {
        {"within a planet's radius: surface distance 0", Vec3(100, 10, 0), "Ember", 0.0f},
        {"the midpoint is never the closest", Vec3(50, 1, 0), "Rock", std::sqrt(2501.0f - 400.0f)},
        {"a tie goes to the earlier planet", Vec3(50, 30, 0), "Rock", std::sqrt(3400.0f - 400.0f)},
        {"measured from the planet's own object", Vec3(100, 30, 0), "Ember", std::sqrt(500.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* top = craft(c.at, Vec3(0.0f));
        step();
        EXPECT_EQ(Planet_Manager_CS::Closest_Planet_Name.view(), c.closest);
        EXPECT_NEAR(Planet_Manager_CS::Closest_Planet_Surface_Dist, c.surface, 1e-3f);
        top->get_component<Debris_ID_CS>()->Destroyed();
        world.destroy(top);
        step();
    }
    // With no craft selected the results stay as they were.
    EXPECT_EQ(Planet_Manager_CS::Closest_Planet_Name.view(), "Ember");
    EXPECT_EQ(Planet_Manager_CS::Closest_Planet_Position, Vec3(100, 0, 0));
}

// The closest planet's name is held in place (a plain value that goes back with the stage): a
// name longer than its room is cut at the last whole character that fits, never inside one.
TEST(ClosestPlanetName, ALongNameIsCutAtAWholeCharacter) {
    const size_t room = Planet_Name_Text::kCapacity;
    struct Case {
        const char* name;
        std::string given;
        std::string kept;
    };
    const std::string two = "\xc3\xa9";  // a character of two bytes
    const Case cases[] = {
        {"short", "Blue Marble", "Blue Marble"},
        {"exactly the room", std::string(room, 'a'), std::string(room, 'a')},
        {"one byte more", std::string(room + 1, 'a'), std::string(room, 'a')},
        {"a character across the end", std::string(room - 1, 'a') + two,
         std::string(room - 1, 'a')},
        {"a character ending at the end", std::string(room - 2, 'a') + two + "b",
         std::string(room - 2, 'a') + two},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Planet_Name_Text text;
        text.assign("something else before");
        text.assign(c.given);
        EXPECT_EQ(text.view(), c.kept);
    }
}

}  // namespace
