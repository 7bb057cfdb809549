// The predicted path of the selected craft: it matches where the craft really flies, coasting
// and while it climbs on its booster, ends where the craft really lands on a moving planet,
// meets planets with the craft's own shape, keeps the planets' course from frame to frame as
// it would be laid anew, stops at the horizon and at the edge of the play area, and shows
// only while the HUD's path toggle is on.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Launcher_Manager_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Eight_Motion_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Rotation_CS.h"
#include "Scripts/Time_Scale_Controller_CS.h"
#include "engine/input/script.h"
#include "engine/io/content.h"
#include "engine/physics/physics.h"
#include "engine/render/line.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr const char* kLinearCurve =
    R"({"keys": [{"time": 0, "value": 1, "in": -1, "out": -1}, {"time": 1, "value": 0, "in": -1, "out": -1}]})";

float path_length(const std::vector<eng::Vec3>& points, size_t upTo) {
    float total = 0.0f;
    for (size_t i = 1; i <= upTo && i < points.size(); ++i)
        total += glm::length(points[i] - points[i - 1]);
    return total;
}

// The shipped Blue Marble stage with one craft past its ascent, coasting from a given state.
struct BlueMarble {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    Path_Prediction_CS* prediction = nullptr;
    eng::RigidBody* body = nullptr;

    BlueMarble() {
        headless.load("blue_marble");
        headless.frames(1);
        prediction = world.find("Predicted_Path")->get_component<Path_Prediction_CS>();
    }

    eng::GameObject* moon() const { return world.find("Planet_Manager/Moon_Path/Moon"); }

    void launch(eng::Vec3 at, eng::Vec3 velocity) {
        eng::GameObject* top = test::coasting_craft(headless.engine(), at, velocity);
        ASSERT_NE(top, nullptr);
        body = top->get_component<Debris_ID_CS>()->Body_Rigidbody.get();
        headless.frames(1);  // the craft joins the physics world and registers
    }
};

// Circular speed around Blue Marble (7 x (1 - r^2 / 300^2) at radius r).
float orbital_speed(float r) {
    return std::sqrt(7.0f * (1.0f - r * r / 90000.0f) * r);
}

TEST(PathPrediction, TenSecondsAheadItMatchesWhereTheCraftReallyFlies) {
    struct Case {
        const char* what;
        bool nearMoon;
        eng::Vec3 offset;  // from the origin, or from the moon
        eng::Vec3 velocity;
    };
    const Case cases[] = {
        {"an orbit around Blue Marble", false, {0, 0, 80}, {orbital_speed(80), 0, 0}},
        {"an eccentric orbit past the spinning planet", false, {120, 40, 0}, {-4, 0, 20}},
        {"a pass through the moving moon's field", true, {-35, 0, 20}, {8, 6, 10.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlueMarble stage;
        const eng::Vec3 from = c.nearMoon ? stage.moon()->position() + c.offset : c.offset;
        stage.launch(from, c.velocity);
        const Predicted_Path path = stage.prediction->Predict(*stage.body);
        ASSERT_GE(path.steps(), 600) << "the case must fly its 10 s";
        stage.headless.frames(600);
        const eng::Vec3 real = stage.body->position();
        const float travelled = path_length(path.points, 600);
        ASSERT_GT(travelled, 20.0f);
        EXPECT_LT(glm::length(real - path.points[600]), 0.01f * travelled)
            << "predicted (" << path.points[600].x << ", " << path.points[600].y << ", "
            << path.points[600].z << "), flown (" << real.x << ", " << real.y << ", " << real.z
            << ")";
    }
}

TEST(PathPrediction, ItStopsAtTheHorizonAndAtTheEdgeOfThePlayArea) {
    {
        BlueMarble stage;
        stage.launch({0, 0, 80}, {orbital_speed(80), 0, 0});
        EXPECT_EQ(stage.prediction->Predict(*stage.body).steps(), 1800) << "30 s of 1/60 s";
        stage.prediction->Horizon = 5.0f;
        const Predicted_Path& path = stage.prediction->Predict(*stage.body);
        EXPECT_EQ(path.end, Predicted_Path::End::Horizon);
        EXPECT_EQ(path.steps(), 300);
        EXPECT_EQ(path.points.front(), stage.body->position()) << "it starts at the craft";
    }
    {
        BlueMarble stage;
        stage.launch({0, 0, 300}, {0, 0, 25});  // outward, beyond every pull
        const Predicted_Path& path = stage.prediction->Predict(*stage.body);
        EXPECT_EQ(path.end, Predicted_Path::End::Play_Area);
        ASSERT_GE(path.points.size(), 2u);
        EXPECT_GT(glm::length(path.points.back()), 400.0f);
        EXPECT_LE(glm::length(path.points[path.points.size() - 2]), 400.0f)
            << "it ends at the first step outside";
        EXPECT_NEAR(static_cast<float>(path.steps()) * kStep, 100.0f / 25.0f, 2 * kStep);
    }
}

// Records the physics step of a body's first contact, and where the other side was then.
class Landing_Recorder : public eng::Component {
public:
    int steps = 0;
    int landedAt = -1;
    eng::Vec3 planetCentre{0.0f};
    void fixed_update() override { ++steps; }
    void on_collision_enter(const eng::Collision& c) override {
        if (landedAt < 0) {
            landedAt = steps;
            planetCentre = c.gameObject->position();
        }
    }
};

// A planet that moves (riding a turning pivot, or flying a figure-eight), a small round
// craft in its way, and the prediction: the path ends on the planet's surface where the
// planet will be, in the step the craft really lands (or the one before).
struct MovingPlanet : ::testing::Test {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();

    void SetUp() override {
        world.time().set_fixed_step(kStep);
        world.create_object("Controller")->add_component<Game_Controller_CS>();
    }

    eng::GameObject* planet(eng::GameObject* parent, eng::Vec3 at) {
        eng::GameObject* o = world.create_object("Rock", parent);
        o->set_local_position(at);
        o->set_layer(15);
        o->add_component<eng::SphereCollider>()->set_radius(10.0f);
        auto* p = o->add_component<Planet_Gravity_CS>();
        p->Planet_Transform = o;
        p->Name = "Rock";
        test::set_field(*p, "gravityAcceleration", "4");
        test::set_field(*p, "gravityRadius", "120");
        test::set_field(*p, "forceCurve", kLinearCurve);
        return o;
    }

    Landing_Recorder* craft(eng::Vec3 at, eng::Vec3 velocity) {
        eng::GameObject* o = world.create_object("Craft");
        o->set_position(at);
        o->set_layer(11);
        auto* rb = o->add_component<eng::RigidBody>();
        o->add_component<eng::SphereCollider>()->set_radius(0.5f);
        rb->set_velocity(velocity);
        return o->add_component<Landing_Recorder>();
    }

    void check_landing(Landing_Recorder* recorder) {
        auto* prediction = world.create_object("Prediction")->add_component<Path_Prediction_CS>();
        headless.frames(1, kStep);
        auto* body = recorder->game_object().get_component<eng::RigidBody>();
        const Predicted_Path path = prediction->Predict(*body);
        ASSERT_EQ(path.end, Predicted_Path::End::Surface);
        const int stepsBefore = recorder->steps;
        for (int i = 0; i < 1900 && recorder->landedAt < 0; ++i)
            headless.frames(1, kStep);
        ASSERT_GE(recorder->landedAt, 0) << "the craft never landed";
        const int landedIn = recorder->landedAt - stepsBefore;
        EXPECT_GE(landedIn, path.steps()) << "the path ends before the craft lands";
        EXPECT_LE(landedIn, path.steps() + 1) << "the craft lands after the path's end";
        EXPECT_NEAR(glm::length(path.impact - recorder->planetCentre), 10.0f, 0.5f)
            << "the mark sits on the surface where the planet is then";
        EXPECT_GT(path.steps(), 60) << "the planet moved a while before the craft met it";
    }
};

TEST_F(MovingPlanet, APathEndsOnATurningPlanetWhereTheCraftLands) {
    eng::GameObject* pivot = world.create_object("Pivot");
    pivot->set_euler_angles({20, 0, 0});
    pivot->add_component<Planet_Rotation_CS>()->Rotation_Speed = -30.0f;
    planet(pivot, {60, 0, 0});
    // A quarter turn ahead of the planet, at rest: the planet comes round and pulls it in.
    const eng::Vec3 ahead = pivot->transform_point({0, 60, 0});
    check_landing(craft(ahead + eng::Vec3(0, 0, 3), {0, 0, 0}));
}

TEST_F(MovingPlanet, APathEndsOnAFigureEightPlanetWhereTheCraftLands) {
    eng::GameObject* path = world.create_object("Path");
    path->set_position({10, 0, 0});
    eng::GameObject* moon = planet(path, {80, 0, 0});
    auto* eight = moon->add_component<Eight_Motion_CS>();
    test::set_field(*eight, "radius", "80");
    test::set_field(*eight, "countSpeed", "0.15");
    // Where the figure-eight takes the moon about four seconds on.
    const eng::Vec3 ahead = path->transform_point(Eight_Motion_CS::Path_Position(80, 0.6f, 0));
    check_landing(craft(ahead + eng::Vec3(0, 0, 14), {0, 0, 0}));
}

// The moving planets' course is kept from frame to frame and moved on by the steps that ran:
// on Moon Harbor (three moons on turning pivots, one on a figure-eight) the path it gives
// is the path of a course laid anew, after frames of one step and of three, and after the
// planets are put back where they were a while ago, as a rewind puts them. A long course is
// laid over more than one frame.
TEST(PathPrediction, TheKeptCourseOfThePlanetsIsTheCourseLaidAnew) {
    test::HeadlessEngine headless;
    headless.load("moon_harbor");
    headless.frames(1);
    eng::World& world = headless.world();
    auto* prediction = world.find_components<Path_Prediction_CS>().front();
    eng::GameObject* top = test::coasting_craft(headless.engine(), {0, 0, 60}, {8, 6, 0});
    ASSERT_NE(top, nullptr);
    const eng::RigidBody& body = *top->get_component<Debris_ID_CS>()->Body_Rigidbody;
    eng::GameObject* pivot = world.find("Planet_Manager/Ash_Orbit");
    const eng::Vec3 anglesAtStart = pivot->euler_angles();
    auto same_as_fresh = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<eng::Vec3> kept = prediction->Predict(body).points;
        prediction->Forget_Course();
        const std::vector<eng::Vec3> fresh = prediction->Predict(body).points;
        ASSERT_EQ(kept.size(), fresh.size());
        float worst = 0.0f;
        for (size_t i = 0; i < kept.size(); ++i)
            worst = std::max(worst, glm::length(kept[i] - fresh[i]));
        EXPECT_LT(worst, 1e-3f);
    };
    prediction->Predict(body);
    for (int f = 0; f < 120; ++f) {
        headless.frames(1, f % 10 == 9 ? 3.0f / 60.0f : 1.0f / 60.0f);
        if (f % 10 == 9)
            same_as_fresh("after a frame of three steps");
        else
            prediction->Predict(body);  // keeps its course
    }
    same_as_fresh("two seconds on");
    pivot->set_euler_angles(anglesAtStart);
    same_as_fresh("with a moon put back");

    // A minute ahead, laid anew, for a craft at rest beyond every field: the four moons'
    // course takes two frames to lay, and the path reaches as far as the course meanwhile.
    eng::GameObject* still = test::coasting_craft(headless.engine(), {0, 0, 390}, {0, 0, 0});
    headless.frames(1);
    const eng::RigidBody& resting = *still->get_component<Debris_ID_CS>()->Body_Rigidbody;
    prediction->Horizon = 60.0f;
    prediction->Forget_Course();
    const int first = prediction->Predict(resting).steps();
    EXPECT_GT(first, 1000);
    EXPECT_LT(first, 3600);
    headless.frames(1);
    EXPECT_EQ(prediction->Predict(resting).steps(), 3600);
}

// A box-shaped craft (Sat.'s hull, 2.4 long and 0.8 thick) flying past a still planet of
// radius 10 with its centre 10.9 from the planet's: end on, it touches; side on, it passes
// 0.5 clear, where the sphere around it (1.33) would have touched.
TEST_F(MovingPlanet, AShapedCraftMeetsAPlanetOnlyWhereItsShapeDoes) {
    planet(nullptr, {0, 0, 0});
    test::set_field(*world.find("Rock")->get_component<Planet_Gravity_CS>(), "gravityAcceleration",
                    "0");
    for (const bool endOn : {true, false}) {
        SCOPED_TRACE(endOn ? "an end toward the planet" : "a side toward the planet");
        eng::GameObject* o = world.create_object("Box_Craft");
        o->set_position({10.9f, 25.0f, 0.0f});
        o->set_layer(11);
        o->set_euler_angles({0, 0, endOn ? 0.0f : 90.0f});
        auto* rb = o->add_component<eng::RigidBody>();
        o->add_component<eng::BoxCollider>()->set_size({2.4f, 0.8f, 0.8f});
        rb->set_velocity({0, -20, 0});
        auto* recorder = o->add_component<Landing_Recorder>();
        auto* prediction = world.create_object("Prediction")->add_component<Path_Prediction_CS>();
        prediction->Horizon = 3.0f;
        headless.frames(1, kStep);
        const Predicted_Path path = prediction->Predict(*rb);
        const int stepsBefore = recorder->steps;
        headless.frames(180, kStep);
        if (endOn) {
            ASSERT_GE(recorder->landedAt, 0) << "the craft touches";
            ASSERT_NE(path.end, Predicted_Path::End::Horizon) << "the path ends at the planet";
            EXPECT_NEAR(recorder->landedAt - stepsBefore, path.steps() + 1, 1);
        } else {
            EXPECT_LT(recorder->landedAt, 0) << "the craft passes";
            EXPECT_EQ(path.end, Predicted_Path::End::Horizon) << "and so does its path";
        }
        world.destroy(o);
        world.destroy(&prediction->game_object());
        headless.frames(1, kStep);
    }
}

// Sat.'s hull lying flat just above a still planet of radius 10 (pull 4 there), coming down
// so softly that the physics stops it on the surface from a little above rather than finding
// it sunk in: the path still ends in a ring there, and the craft lands when the ring says.
TEST_F(MovingPlanet, ACraftComingDownSoftlyLandsWhereItsRingIs) {
    struct Case {
        const char* name;
        float gap;      // between the hull and the surface at the start
        float sinking;  // speed toward the centre
        float sliding;  // speed along the surface (a circular orbit there is 6.4)
    };
    const Case cases[] = {
        {"settles from just above", 0.004f, 0.0f, 0.0f},
        {"comes down softly", 0.05f, 0.3f, 0.0f},
        {"comes down softly while sliding", 0.05f, 0.3f, 4.0f},
        {"slides in just above", 0.004f, 0.0f, 5.5f},
    };
    planet(nullptr, {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::GameObject* o = world.create_object("Box_Craft");
        o->set_position({0, 10.4f + c.gap, 0});
        o->set_layer(11);
        auto* rb = o->add_component<eng::RigidBody>();
        o->add_component<eng::BoxCollider>()->set_size({2.4f, 0.8f, 0.8f});
        rb->set_velocity({c.sliding, -c.sinking, 0});
        auto* recorder = o->add_component<Landing_Recorder>();
        auto* prediction = world.create_object("Prediction")->add_component<Path_Prediction_CS>();
        prediction->Horizon = 3.0f;
        headless.frames(1, kStep);
        ASSERT_LT(recorder->landedAt, 0) << "not down yet";
        const Predicted_Path path = prediction->Predict(*rb);
        const int stepsBefore = recorder->steps;
        headless.frames(180, kStep);
        ASSERT_GE(recorder->landedAt, 0) << "the craft touches";
        EXPECT_EQ(path.end, Predicted_Path::End::Surface) << "a ring where it comes down";
        EXPECT_NEAR(recorder->landedAt - stepsBefore, path.steps() + 1, 1);
        world.destroy(o);
        world.destroy(&prediction->game_object());
        headless.frames(1, kStep);
    }
}

// A Sat. on an orbit about Rock Belt's Flint whose lowest point lies 17.02 from the centre,
// the surface at 16, its long axis across the orbit's plane: the hull (0.4 from its centre
// on that side) passes 0.62 clear at every low point, where the sphere around it (1.33)
// would touch. No frame shows a ring, and the craft goes round without touching Flint.
TEST(PathPrediction, ALowOrbitAboutFlintShowsNoRing) {
    test::HeadlessEngine headless;
    headless.load("rock_belt");
    headless.frames(1);
    eng::World& world = headless.world();
    General_Settings_CS::Show_Predicted_Path = true;
    auto* prediction = world.find_components<Path_Prediction_CS>().front();
    eng::GameObject* flint = world.find("Planet_Manager/Flint_Pivot/Flint");
    const auto* field = flint->get_component<Planet_Gravity_CS>();
    const eng::Vec3 low = flint->position() + eng::Vec3(17.02f, 0, 0);
    const float circular = std::sqrt(std::sqrt(field->Get_Gravity(low)) * 17.02f);
    eng::GameObject* top =
        test::coasting_craft(headless.engine(), low, {0, 0, 1.1f * circular}, "Sat_A");
    ASSERT_NE(top, nullptr);
    auto* id = top->get_component<Debris_ID_CS>();
    id->Body_Rigidbody->game_object().set_euler_angles({0, 0, 90});  // long axis along y
    headless.frames(1);
    Debris_Manager_CS::Instance->Selected_Debris_ID_Script = id;
    eng::Ref<Debris_ID_CS> craft = id;
    float lowest = 1e30f;
    int frames = 0;
    for (; frames < 1800 && craft.get(); ++frames) {
        headless.frames(1);
        if (!craft.get())
            break;
        lowest =
            std::min(lowest, glm::length(craft->Body_Rigidbody->position() - flint->position()));
        EXPECT_NE(prediction->path().end, Predicted_Path::End::Surface) << "frame " << frames;
    }
    EXPECT_NEAR(lowest, 17.02f, 0.02f) << "the orbit comes no lower than described";
    EXPECT_EQ(frames, 1800) << "it went round untouched";
}

// One launch on a shipped stage with the path on, flown frame by frame at the full-speed
// step: what the path said each frame about the craft the launch selected, and where that
// craft really was after each frame.
struct Flight {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    eng::Ref<Debris_ID_CS> craft;
    struct Frame {
        eng::Vec3 position{0.0f};
        bool haveTen = false;  // the path reached ten seconds ahead
        eng::Vec3 tenAhead{0.0f};
        Predicted_Path::End end = Predicted_Path::End::Horizon;
        int contactFrame = -1;  // the frame whose step the path finds the contact in
        std::string impact;
    };
    std::vector<Frame> frames;  // from the launch frame on, while the craft lives
    int gone = -1;              // the first frame after which the craft is gone

    // timePresses: presses of the HUD's time button (x 1.0, x 0.75, x 0.5).
    Flight(const char* stage, uint64_t seed, float boostRate, int timePresses, int count)
        : headless(seed) {
        headless.load(stage);
        headless.frames(1);
        General_Settings_CS::Show_Predicted_Path = true;
        auto* launcher = world.find_components<Debris_Launcher_Manager_CS>().front();
        launcher->Random_Button_Pressed(false);
        if (timePresses > 0)
            world.find_components<Time_Scale_Controller_CS>().front()->Switch_Time_Scale(
                timePresses);
        for (eng::Slider* slider : world.find_components<eng::Slider>())
            if (slider->game_object().name() == "Boost_Slider")
                slider->set_value(boostRate);
        auto* prediction = world.find_components<Path_Prediction_CS>().front();
        launcher->Call_Launcher();
        for (int f = 0; f < count; ++f) {
            headless.frames(1);
            if (f == 0)
                craft = Debris_Manager_CS::Instance->Selected_Debris_ID_Script.get();
            Debris_ID_CS* id = craft.get();
            if (!id) {
                gone = f;
                return;
            }
            const eng::Json dump = Path_Prediction_CS::Dump(world);
            EXPECT_TRUE(dump.is_object() && dump["craft"] == id->Name)
                << "the path is the selected craft's: " << dump.dump();
            const Predicted_Path& path = prediction->path();
            Frame frame;
            frame.position = id->Body_Rigidbody->position();
            frame.end = path.end;
            frame.haveTen = path.points.size() > 600;
            if (frame.haveTen)
                frame.tenAhead = path.points[600];
            if (path.end == Predicted_Path::End::Surface) {
                frame.contactFrame = f + path.steps() + 1;
                frame.impact = path.planet->Name;
            }
            frames.push_back(frame);
        }
    }

    float flown(size_t from, size_t to) const {
        float total = 0.0f;
        for (size_t i = from + 1; i <= to; ++i)
            total += glm::length(frames[i].position - frames[i - 1].position);
        return total;
    }
};

// From the launch frame on, through the boost, the spin, the no-collide time of the rocket
// stage and its separation: the path ten seconds ahead lies within 1 % of the distance the
// craft really flies in those ten seconds, and any ring it shows comes true within 3 frames.
TEST(PathPrediction, DuringTheAscentItMatchesTheRealFlightOnEveryStage) {
    struct Case {
        const char* stage;
        uint64_t seed;
        float boostRate;  // 0: a two-second boost, 1: five seconds
        int timePresses;  // 2: at half speed, a step of half the length
    };
    // Seeds whose selected craft climbs away, and on Rock Belt one whose craft the spin tips
    // back onto Flint.
    const Case cases[] = {
        {"blue_marble", 7, 0.0f, 0}, {"blue_marble", 7, 1.0f, 0}, {"twin_worlds", 7, 0.0f, 0},
        {"twin_worlds", 7, 1.0f, 0}, {"rock_belt", 1, 0.0f, 0},   {"rock_belt", 5, 1.0f, 0},
        {"rock_belt", 7, 0.0f, 0},   {"moon_harbor", 7, 0.0f, 0}, {"moon_harbor", 7, 1.0f, 0},
        {"blue_marble", 7, 1.0f, 2}, {"moon_harbor", 7, 0.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " at boost rate " + std::to_string(c.boostRate) +
                     (c.timePresses ? " at half speed" : ""));
        // Frames (a step each) past the longest boost.
        const int checkedFrames = (c.timePresses ? 12 : 6) * 60;
        const Flight flight(c.stage, c.seed, c.boostRate, c.timePresses, checkedFrames + 601);
        ASSERT_FALSE(flight.frames.empty());
        int checked = 0;
        for (size_t f = 0; f < std::min<size_t>(checkedFrames, flight.frames.size()); ++f) {
            const Flight::Frame& frame = flight.frames[f];
            if (frame.end == Predicted_Path::End::Surface) {
                ASSERT_GE(flight.gone, 0) << "frame " << f << " shows a ring on " << frame.impact
                                          << " but the craft flies on";
                EXPECT_LE(std::abs(flight.gone - frame.contactFrame), 3)
                    << "frame " << f << " shows a ring on " << frame.impact;
                ++checked;
                continue;
            }
            if (!frame.haveTen || f + 600 >= flight.frames.size())
                continue;
            const float error = glm::length(flight.frames[f + 600].position - frame.tenAhead);
            EXPECT_LT(error, 0.01f * flight.flown(f, f + 600)) << "frame " << f;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

// The toggle starts off; on, the line follows the selected craft (and stays while paused);
// off again, it is gone. A stage opened with the setting on shows its toggle on.
TEST(PathPrediction, TheHudToggleShowsAndHidesThePath) {
    BlueMarble stage;
    eng::LineRenderer* line =
        stage.world.find("Predicted_Path")->get_component<eng::LineRenderer>();
    eng::Toggle* toggle = stage.world.find("HUD/Path_Toggle")->get_component<eng::Toggle>();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(toggle->is_on());
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.parse("2 tap Launch_Button\n200 tap Path_Toggle\n300 tap Path_Toggle\n",
                            "script", error))
        << error;
    stage.headless.play(input, 199);
    EXPECT_TRUE(line->points().empty()) << "off by default";
    EXPECT_FALSE(General_Settings_CS::Show_Predicted_Path);

    stage.headless.play(input, 3);
    EXPECT_TRUE(General_Settings_CS::Show_Predicted_Path);
    auto* selected = Debris_Manager_CS::Instance->Selected_Debris_ID_Script.get();
    ASSERT_NE(selected, nullptr);
    ASSERT_GT(line->points().size(), 100u);
    EXPECT_EQ(line->points().front(), selected->Body_Transform->position());

    Game_Controller_CS::Instance->Pause(true);
    stage.headless.play(input, 10);
    EXPECT_FALSE(line->points().empty()) << "the last path stays while paused";
    Game_Controller_CS::Instance->Pause(false);

    stage.headless.play(input, 100);
    EXPECT_FALSE(General_Settings_CS::Show_Predicted_Path);
    EXPECT_TRUE(line->points().empty());
    EXPECT_FALSE(line->has_mark());

    General_Settings_CS::Show_Predicted_Path = true;
    stage.headless.load("blue_marble");
    stage.headless.frames(1);
    EXPECT_TRUE(stage.world.find("HUD/Path_Toggle")->get_component<eng::Toggle>()->is_on());
}

}  // namespace
