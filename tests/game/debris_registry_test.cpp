// The body registry: serial names, the selection as satellites come and go, the limit, the
// count colours and the read-outs about the selected craft.

#include <gtest/gtest.h>

#include <limits>

#include "Scripts/Planet_Manager_CS.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

class Registry : public stage::StageTest {
public:
    // A satellite identity without a body, registered at the next step.
    Debris_ID_CS* satellite(const std::string& name = "Sat.") {
        auto* id = world.create_object(name)->add_component<Debris_ID_CS>();
        id->Name = name;
        return id;
    }
    std::vector<Debris_ID_CS*> satellites(int n) {
        std::vector<Debris_ID_CS*> out;
        for (int i = 0; i < n; ++i)
            out.push_back(satellite(std::string(1, static_cast<char>('A' + i))));
        step();
        return out;
    }
    void lose(Debris_ID_CS* id) {
        id->Destroyed();
        world.destroy(&id->game_object());
    }
    Debris_ID_CS* selected() const { return registry->Selected_Debris_ID_Script.get(); }
    const std::string& text(const eng::Ref<eng::Text>& t) const { return t->text; }
};

TEST_F(Registry, SatellitesAreNumberedForTheLifeOfTheStage) {
    Debris_ID_CS* a = satellite();
    step();
    EXPECT_EQ(a->Name, "Sat. #0000");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"Sat. #0000 Launcehd."});
    EXPECT_EQ(selected(), a);
    EXPECT_EQ(text(registry->nameText), "Sat. #0000");

    Debris_ID_CS* b = satellite();
    Debris_ID_CS* c = satellite("Probe");
    c->Boost_Period = 3.5f;
    step();
    EXPECT_EQ(selected(), c) << "the newest is always selected";
    EXPECT_EQ(text(registry->nameText), "Probe #0002");
    EXPECT_EQ(text(registry->boostPeriodText), "Boost Time = 3.50");
    lose(a);
    lose(b);
    Debris_ID_CS* d = satellite();
    step();
    EXPECT_EQ(d->Name, "Sat. #0003") << "the serial keeps counting across losses";

    // Fragments never change the selection, get no serial and write no line.
    auto* piece = world.create_object("Piece")->add_component<Debris_ID_CS>();
    test::set_field(*piece, "isSatellite", "false");
    piece->Name = "Debris";
    step();
    EXPECT_EQ(piece->Name, "Debris");
    EXPECT_EQ(selected(), d);
    EXPECT_EQ(log_lines().size(), 4u);
    EXPECT_EQ(registry->satellite_count(), 2);
    EXPECT_EQ(registry->debris_count(), 1);
}

TEST_F(Registry, TheSelectionStepsAroundRemovals) {
    struct Case {
        const char* name;
        int satellites;
        int selectBefore;  // steps from the newest before the removal
        int removed;       // -1: none
        int step;
        char expected;
    };
    const Case cases[] = {
        {"B selected, B removed, step 0: C", 3, -1, 1, 0, 'C'},
        {"B selected, B removed, step +1: A", 3, -1, 1, 1, 'A'},
        {"B selected, B removed, step -1: A", 3, -1, 1, -1, 'A'},
        {"C selected, A removed, step 0: still C", 3, 0, 0, 0, 'C'},
        {"five, the last selected, step +1: the first", 5, 0, -1, 1, 'A'},
        {"five, the first selected, step -1: the last", 5, -4, -1, -1, 'E'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_stage();
        std::vector<Debris_ID_CS*> ids = satellites(c.satellites);
        registry->Switch_Debris(c.selectBefore);
        if (c.removed >= 0) {
            Debris_ID_CS* gone = ids[c.removed];
            const bool wasSelected = selected() == gone;
            lose(gone);
            step();
            EXPECT_EQ(selected() == nullptr, wasSelected) << "a removal does not reselect";
        }
        registry->Switch_Debris(c.step);
        ASSERT_NE(selected(), nullptr);
        EXPECT_EQ(selected()->Name[0], c.expected);
    }
    // An empty list: no selection, and the texts keep what they showed.
    fresh_stage();
    Debris_ID_CS* only = satellites(1)[0];
    lose(only);
    step();
    registry->Switch_Debris(1);
    EXPECT_EQ(selected(), nullptr);
    EXPECT_EQ(text(registry->nameText), "A #0000");
}

TEST_F(Registry, TheCountShowsItsColourAgainstTheLimit) {
    struct Case {
        int bodies;
        eng::Vec4 colour;
    };
    const eng::Vec4 white{1, 1, 1, 1}, yellow{1, 0.92156863f, 0.015686275f, 1}, red{1, 0, 0, 1};
    const Case cases[] = {{150, white}, {151, yellow}, {200, yellow}, {201, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodies);
        fresh_stage();
        satellite();
        fill_registry(c.bodies - 1);
        step();
        EXPECT_EQ(registry->countText->color, c.colour);
        EXPECT_EQ(text(registry->countText),
                  fmt::format("Satellite = 001 : Debris = {:03d}", c.bodies - 1));
    }
}

TEST_F(Registry, TheLimitStepsWithWrapAround) {
    EXPECT_EQ(text(registry->limitText), "Limit = 200");
    registry->Switch_Limit(1);
    EXPECT_EQ(text(registry->limitText), "Limit = 400");
    registry->Switch_Limit(3);
    EXPECT_EQ(text(registry->limitText), "Limit = 1000");
    registry->Switch_Limit(1);
    EXPECT_EQ(text(registry->limitText), "Limit = 200");
    EXPECT_EQ(General_Settings_CS::Current_Option_Data->Debris_Limit_Index, 0);
    registry->Switch_Limit(-1);
    EXPECT_EQ(General_Settings_CS::Debris_Limit(), 1000);
    // A bound step at the ends of the int range wraps like any other (2147483647 is 2 past a
    // multiple of the five limits, -2147483648 is 3 short of one).
    registry->Switch_Limit(std::numeric_limits<int>::max());
    EXPECT_EQ(General_Settings_CS::Debris_Limit(), 400);
    registry->Switch_Limit(std::numeric_limits<int>::min());
    EXPECT_EQ(General_Settings_CS::Debris_Limit(), 800);

    // A stored index out of range is brought back before the registry's first frame.
    const std::pair<int, const char*> stored[] = {{7, "Limit = 600"}, {-1, "Limit = 1000"}};
    for (auto [index, shown] : stored) {
        General_Settings_CS::Current_Option_Data->Debris_Limit_Index = index;
        auto* next = world.create_object("Registry")->add_component<Debris_Manager_CS>();
        next->limitText = world.create_object("Limit_Text")->add_component<eng::Text>();
        step();
        EXPECT_EQ(text(next->limitText), shown);
    }
}

TEST_F(Registry, TheReadOutsFollowTheSelectedCraft) {
    // A planet manager over the stage's planet, for the closest-planet read-outs.
    eng::GameObject* planets = world.create_object("Planets");
    planet->game_object().set_parent(planets);
    planets->add_component<Planet_Manager_CS>();
    eng::GameObject* top = craft(Vec3(0, 100, 0), Vec3(3, 0, 4));
    step(2);  // the registry shows what the planet manager found in the frame before
    EXPECT_EQ(text(registry->closestPlanetText), "Closest = Rock");
    // The distance to the surface is the square root of |p - c|^2 - radius^2: the length of
    // the line of sight grazing the surface, 98.0 at 100 units from a planet of radius 20.
    EXPECT_EQ(text(registry->surfaceDistText), "To surface = 98.0");
    EXPECT_EQ(text(registry->speedText), "Speed = 5.0");
    body_of(top)->set_velocity(Vec3(0, 0, 12.345f));
    step();
    EXPECT_EQ(text(registry->speedText), "Speed = 12.3");

    // The selected craft is gone: the three read-outs keep their last texts.
    top->get_component<Debris_ID_CS>()->Destroyed();
    world.destroy(top);
    step(10);
    EXPECT_EQ(text(registry->closestPlanetText), "Closest = Rock");
    EXPECT_EQ(text(registry->speedText), "Speed = 12.3");
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(Registry, ABodyDestroyedOtherwiseStillLeavesTheRegistry) {
    satellites(2);
    fill_registry(3);
    for (eng::GameObject* o : world.roots())
        if (o->name() == "A" || o->name() == "Filler")
            world.destroy(o);
    EXPECT_EQ(registry->satellite_count(), 1);
    EXPECT_EQ(registry->debris_count(), 0);
}

}  // namespace
