// Launching on the Blue Marble stage: which sites fire, the boost period from the slider, the
// ground speed of the turning planet, the limit, random mode, and the decks' bags.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Launcher_CS.h"
#include "Scripts/Debris_Launcher_Manager_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Debris_Rotation_Control_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/audio/audio.h"
#include "engine/input/script.h"
#include "engine/input/tap_locator.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

using eng::Vec3;

constexpr const char* kPivot = "Planet_Manager/Planet_Pivot";

struct Launching : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    Debris_Launcher_CS* siteA = nullptr;
    Debris_Launcher_CS* siteB = nullptr;
    Debris_Launcher_Manager_CS* controls = nullptr;
    Planet_Manager_CS* planets = nullptr;

    void SetUp() override {
        headless.load("blue_marble");
        headless.frames(1);
        siteA =
            world.find(std::string(kPivot) + "/Launch_Site_A")->get_component<Debris_Launcher_CS>();
        siteB =
            world.find(std::string(kPivot) + "/Launch_Site_B")->get_component<Debris_Launcher_CS>();
        controls = world.find("Launcher_Manager")->get_component<Debris_Launcher_Manager_CS>();
        planets = world.find("Planet_Manager")->get_component<Planet_Manager_CS>();
        ASSERT_TRUE(siteA && siteB && controls && planets);
    }

    // Spacecraft created so far (their top objects, oldest first).
    std::vector<eng::GameObject*> craft() const {
        std::vector<eng::GameObject*> out;
        for (eng::GameObject* o : world.roots())
            if (o->alive() && o->get_component<Debris_Booster_Control_CS>())
                out.push_back(o);
        return out;
    }
    eng::Slider& slider() const {
        return *world.find("HUD/Boost_Slider")->get_component<eng::Slider>();
    }
};

TEST_F(Launching, OnePressFiresEverySiteOfTheSelectedPlanet) {
    struct Case {
        const char* planet;
        int crafts;
    };
    // Blue Marble carries both sites; site B also fires for the midpoint; none is on the moon.
    const Case cases[] = {{"Blue Marble", 2}, {"Moon", 0}, {"Midpoint", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planet);
        while (Planet_Manager_CS::Selected_Planet_Script->Name != c.planet)
            planets->Switch_Planet(1);
        const size_t before = craft().size();
        controls->Launch_Button_Pressed();
        const std::vector<eng::GameObject*> made = craft();
        ASSERT_EQ(made.size() - before, static_cast<size_t>(c.crafts));
        if (c.crafts == 2) {
            const Debris_ID_CS* a = made[before]->get_component<Debris_ID_CS>();
            const Debris_ID_CS* b = made[before + 1]->get_component<Debris_ID_CS>();
            EXPECT_EQ(a->Boost_Period, b->Boost_Period) << "one boost rate per press";
            EXPECT_GT(glm::length(made[before]->position() - made[before + 1]->position()), 0.0f)
                << "each site draws its own angles";
        }
    }
}

TEST_F(Launching, TheBoostPeriodFollowsTheRateAndTheSiteSetsTheAscent) {
    const std::pair<float, float> cases[] = {{0.0f, 2.0f}, {0.5f, 3.5f}, {1.0f, 5.0f}};
    for (auto [rate, period] : cases) {
        SCOPED_TRACE(rate);
        siteA->Launch(rate);
        eng::GameObject* top = craft().back();
        std::vector<Debris_Booster_Control_CS*> boosters;
        top->get_components_in_children(boosters);
        ASSERT_EQ(boosters.size(), 1u);
        EXPECT_FLOAT_EQ(boosters[0]->Boost_Period, period);
        EXPECT_FLOAT_EQ(boosters[0]->Boost_Force, 50000.0f);
        EXPECT_FLOAT_EQ(top->get_component<Debris_ID_CS>()->Boost_Period, period);
        const auto* spin = top->get_component<Debris_Rotation_Control_CS>();
        EXPECT_FLOAT_EQ(spin->Rotation_Speed, 60.0f);
        EXPECT_FLOAT_EQ(spin->Rotation_Period, 2.0f);
        const float height = glm::length(top->position());
        EXPECT_NEAR(height, 23.5f, 1e-3f) << "spawned the site's distance out from the centre";
    }
}

TEST_F(Launching, ACraftStartsWithTheSpeedOfTheTurningGround) {
    for (int i = 0; i < 5; ++i) {
        siteA->Launch(0.5f);
        eng::GameObject* top = craft().back();
        const Vec3 spawn = top->position();
        const Vec3 v = top->get_component<Debris_ID_CS>()->Body_Rigidbody->velocity();
        // The ground's own motion at the spawn point: a point carried by the pivot, one step on.
        eng::GameObject* marker = world.create_object("Marker", world.find(kPivot));
        marker->set_position(spawn);
        const float step = world.time().fixed_step();
        headless.frames(1, step);
        const Vec3 ground = (marker->position() - spawn) / step;
        EXPECT_NEAR(glm::length(v - ground), 0.0f, 0.01f * glm::length(ground))
            << "velocity (" << v.x << ", " << v.y << ", " << v.z << ") ground (" << ground.x << ", "
            << ground.y << ", " << ground.z << ")";
        const float r = glm::length(Vec3(spawn.x, 0.0f, spawn.z));
        EXPECT_NEAR(glm::length(v), 2.0f * r * 3.1415927f * 19.0f / 360.0f, 1e-4f);
        world.destroy(marker);
    }
    EXPECT_EQ(siteA->Get_Initial_Velocity(Vec3(0, 23.5f, 0)), Vec3(0.0f)) << "on the axis";
}

TEST_F(Launching, APressAboveTheLimitOnlyRefuses) {
    struct Case {
        int bodies;
        int crafts;
    };
    const Case cases[] = {{200, 2}, {201, 0}};  // limit 200: at the limit a press still launches
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bodies);
        SetUp();
        for (int i = 0; i < c.bodies; ++i)
            test::set_field(*world.create_object("Filler")->add_component<Debris_ID_CS>(),
                            "isSatellite", "false");
        headless.frames(1);
        ASSERT_EQ(Debris_Manager_CS::Instance->Debris_Count(), c.bodies);
        ASSERT_TRUE(controls->random_mode());
        const float value = slider().value;
        controls->Launch_Button_Pressed();
        EXPECT_EQ(static_cast<int>(craft().size()), c.crafts);
        if (c.crafts == 0) {
            EXPECT_EQ(slider().value, value) << "a refused press leaves the slider";
        }
    }
}

// The limit holds per press, however many presses come in one frame: bodies launched earlier in
// the frame count although they register only before their first frame. Every press beyond
// the limit is refused as any refusal is (the sound, the red readout, the blinking button).
TEST_F(Launching, EveryPressOfOneFrameCountsTheBodiesThePressesBeforeItMade) {
    struct Case {
        const char* how;
        int bodies;   // fillers registered before the frame
        int presses;  // presses in that one frame
        std::function<void(Launching&, int)> press;
        int crafts;  // two sites on the selected planet: two a press while allowed
        // The refusal's sound is heard: a thousand sounds of one frame find a channel only for
        // the first few dozen, the launches'.
        bool heard;
    };
    auto direct = [](Launching& t, int n) {
        for (int i = 0; i < n; ++i)
            t.controls->Launch_Button_Pressed();
        t.headless.frames(1);
    };
    // Script lines "FRAME verb ...", their frames counted from the runner's next frame.
    using Lines = std::vector<std::pair<int, std::string>>;
    auto script = [](Lines lines) {
        return [lines](Launching& t, int) {
            std::string text;
            for (const auto& [frame, line] : lines)
                text += fmt::format("{} {}\n", t.headless.runner().frame() + frame, line);
            eng::InputScript input;
            std::string error;
            ASSERT_TRUE(input.parse(text, "presses", error)) << error;
            t.headless.play(input, 4);
        };
    };
    const Lines taps(1000, {0, "tap Launch_Button"});  // a script's thousand taps in one frame
    eng::Vec2 centre;
    ASSERT_TRUE(world.service<eng::TapLocator>()->locate_control(world, "Launch_Button", centre));
    Lines fingers;  // ten fingers on LAUNCH, let go together
    for (int f = 0; f < 10; ++f)
        fingers.emplace_back(0, fmt::format("down {} {} {}", f, centre.x + f, centre.y));
    for (int f = 0; f < 10; ++f)
        fingers.emplace_back(2, fmt::format("up {}", f));
    const Case cases[] = {
        // Allowed at 190, 192, ... 200 (at the limit a press still launches), refused from 202.
        {"calls", 190, 20, direct, 12, true},
        {"taps", 190, 1000, script(taps), 12, false},
        {"fingers", 196, 10, script(fingers), 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SetUp();
        for (int i = 0; i < c.bodies; ++i)
            test::set_field(*world.create_object("Filler")->add_component<Debris_ID_CS>(),
                            "isSatellite", "false");
        headless.frames(1);
        ASSERT_EQ(Debris_Manager_CS::Instance->Debris_Count(), c.bodies);
        eng::Text& limit = *world.find("HUD/Limit_Text")->get_component<eng::Text>();
        const eng::Vec4 limitColor = limit.color;
        c.press(*this, c.presses);
        EXPECT_EQ(static_cast<int>(craft().size()), c.crafts);
        EXPECT_EQ(Debris_Manager_CS::Instance->Debris_Count(), c.bodies + c.crafts);
        EXPECT_EQ(limit.color, Debris_Launcher_Manager_CS::kRefusedTextColor)
            << "the presses beyond the limit were refused";
        EXPECT_NE(limitColor, Debris_Launcher_Manager_CS::kRefusedTextColor);
        if (c.heard) {
            EXPECT_TRUE(test::plays(headless.engine(), controls->game_object(), "limit"));
        }
    }
}

// Over the limit a press shows on the HUD as well as sounding: the limit readout turns red and
// the launch button blinks, in real time (so also while paused), then both are as before.
TEST_F(Launching, ARefusedPressShowsOnTheHud) {
    eng::Text& limit = *world.find("HUD/Limit_Text")->get_component<eng::Text>();
    eng::Image& button = *world.find("HUD/Launch_Button")->get_component<eng::Image>();
    const eng::Vec4 textColor = limit.color;
    const eng::Vec4 buttonColor = button.color;

    controls->Launch_Button_Pressed();  // allowed: nothing shows
    headless.frames(1);
    EXPECT_EQ(limit.color, textColor);
    EXPECT_EQ(button.color, buttonColor);

    for (int i = 0; i < 201; ++i)
        test::set_field(*world.create_object("Filler")->add_component<Debris_ID_CS>(),
                        "isSatellite", "false");
    headless.frames(1);
    world.time().set_time_scale(0.0f);  // the blink runs on real time
    controls->Launch_Button_Pressed();
    EXPECT_EQ(limit.color, Debris_Launcher_Manager_CS::kRefusedTextColor);
    EXPECT_EQ(button.color, Debris_Launcher_Manager_CS::kRefusedButtonColor);

    // The button blinks: it shows both colours while the readout stays red.
    bool sawButtonBack = false;
    for (int frame = 0; frame < 30; ++frame) {  // half a second
        headless.frames(1);
        EXPECT_EQ(limit.color, Debris_Launcher_Manager_CS::kRefusedTextColor) << frame;
        sawButtonBack = sawButtonBack || button.color == buttonColor;
    }
    EXPECT_TRUE(sawButtonBack) << "the launch button blinks";

    controls->Launch_Button_Pressed();  // again during the blink: starts over from the true colours
    headless.frames(static_cast<int>(Debris_Launcher_Manager_CS::kRefusalSeconds * 60.0f) + 6);
    EXPECT_EQ(limit.color, textColor) << "the readout is back to its colour";
    EXPECT_EQ(button.color, buttonColor) << "the button is back to its colour";
}

TEST_F(Launching, RandomModeDrawsTheRateAndManualModeKeepsTheSlider) {
    eng::GameObject* on = world.find("HUD/Random_On_Button");
    eng::GameObject* off = world.find("HUD/Random_Off_Button");
    EXPECT_TRUE(controls->random_mode()) << "every stage starts in random mode";
    EXPECT_TRUE(on->active_self());
    EXPECT_FALSE(off->active_self());

    controls->Random_Button_Pressed(false);
    EXPECT_FALSE(on->active_self());
    EXPECT_TRUE(off->active_self());
    slider().set_value(0.25f);
    controls->Launch_Button_Pressed();
    controls->Launch_Button_Pressed();
    EXPECT_FLOAT_EQ(slider().value, 0.25f);
    for (eng::GameObject* top : craft())
        EXPECT_FLOAT_EQ(top->get_component<Debris_ID_CS>()->Boost_Period, 2.75f);

    controls->Random_Button_Pressed(true);
    std::vector<float> drawn;
    for (int i = 0; i < 4; ++i) {
        controls->Launch_Button_Pressed();
        drawn.push_back(slider().value);
        EXPECT_FLOAT_EQ(craft().back()->get_component<Debris_ID_CS>()->Boost_Period,
                        2.0f + 3.0f * drawn.back());
    }
    EXPECT_NE(drawn.front(), drawn.back()) << "each press draws anew";
}

// Decks read from a content folder of the test's own.
struct Decks : ::testing::Test {
    std::filesystem::path root = std::filesystem::temp_directory_path() / "orbit_decks_test";
    void SetUp() override {
        test::prepare_registry();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "decks");
        std::filesystem::create_directories(root / "templates");
        for (const char* name : {"A", "B", "C", "D"})
            std::ofstream(root / "templates" / (std::string(name) + ".json"))
                << R"({"format": 1, "root": {"name": ")" << name << R"("}})";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root / "decks" / (name + ".json")) << text;
    }
};

TEST_F(Decks, TheBagHoldsEachEntryAsOftenAsItsNumber) {
    write("weights", R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": 2},
        {"Prefab": "B", "Number": 0}, {"Prefab": "C", "Number": -3}, {"Prefab": "D", "Number": 1}]})");
    eng::ContentLibrary content(root.string());
    eng::World world;
    world.provide<eng::ContentLibrary>(&content);
    auto* site = world.create_object("Site")->add_component<Debris_Launcher_CS>();
    test::set_field(*site, "debrisDeck", "\"weights\"");
    world.frame(0.02f);
    EXPECT_EQ(site->bag(), (std::vector<int>{0, 0, 3}));

    test::HeadlessEngine stage;
    stage.load("blue_marble");
    stage.frames(1);
    const auto* shipped = stage.world()
                              .find("Planet_Manager/Planet_Pivot/Launch_Site_A")
                              ->get_component<Debris_Launcher_CS>();
    EXPECT_EQ(shipped->bag(), (std::vector<int>{0, 0, 0, 1})) << "Sat_A three times as often";
}

TEST_F(Decks, ABadDeckFileFailsWithItsNameAndTheEntry) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {R"({"format": 2, "debrisProps": []})", "\"format\": 1"},
        {R"({"format": 1})", "\"debrisProps\""},
        {R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": "3"}]})", "entry 0: expected"},
        {R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": 1}, {"Prefab": "Nope", "Number": 1}]})",
         "entry 1: "},
        // Counts are checked as written, before they become ints or a bag.
        {R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": 5000000000}]})",
         "entry 0: Number: expected a whole number from -2147483648 to 2147483647"},
        {R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": 2000000000}]})",
         "entry 0: Number: the deck's tickets come to more than 100000"},
        {R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": 60000}, {"Prefab": "A", "Number": -5}, {"Prefab": "A", "Number": 60000}]})",
         "entry 2: Number: the deck's tickets"},
        {R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": -1e396}]})", "not valid JSON"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = "bad" + std::to_string(n++);
        write(name, c.text);
        eng::ContentLibrary content(root.string());
        std::string error;
        EXPECT_EQ(Debris_Deck::load(name, content, error), nullptr);
        EXPECT_NE(error.find(name + ".json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    eng::ContentLibrary content(root.string());
    std::string error;
    EXPECT_EQ(Debris_Deck::load("../decks/bad0", content, error), nullptr);
    EXPECT_NE(error.find("not a plain name"), std::string::npos) << error;
}

TEST_F(Decks, AKeptDeckNeverHandsOutTheTemplatesOfAGoneLibrary) {
    write("pair", R"({"format": 1, "debrisProps": [{"Prefab": "A", "Number": 1}]})");
    std::unique_ptr<eng::ContentLibrary> previous;
    for (int round = 0; round < 3; ++round) {
        auto content = std::make_unique<eng::ContentLibrary>(root.string());  // a new address
        previous.reset();  // the last round's library, and its templates, are gone
        std::string error;
        const Debris_Deck* deck = Debris_Deck::load("pair", *content, error);
        ASSERT_NE(deck, nullptr) << error;
        EXPECT_EQ(deck->debrisProps[0].Prefab->library, content.get()) << "round " << round;
        previous = std::move(content);
    }
}

}  // namespace
