// How bodies end: the first contact breaks a spacecraft up or burns it on a planet, leaving
// the play area makes it fly away, fragments end silently, and a breakable object shatters.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Scripts/Break_Object_CS.h"
#include "Scripts/Damage_Control_Scripts/Damage_Control_Center_CS.h"
#include "Scripts/Damage_Control_Scripts/Damage_Control_Child_Debris_CS.h"
#include "Scripts/Debris_Rocket_Control_CS.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

// Notes the frame in which its object first touched a trigger.
class TouchFrame : public eng::Component {
public:
    // Zero stands for "not touched yet", so a touch has to come in a frame numbered 1 or later to
    // be recorded.
    uint64_t frame = 0;
    void on_trigger_enter(eng::Collider&) override {
        // Later contacts leave the first frame number standing, so the delay is measured from the
        // first touch even if the object meets another trigger afterwards.
        if (frame == 0)
            frame = world().time().frame_count();
    }
};

// Reads the outcome of a crash from three sides: the objects at the root of the world, the
// registry's counts and the log lines. The helpers ask the world directly, so the registry is
// checked against something it did not count itself.
class Damage : public stage::StageTest {
public:
    // Runs steps until no spacecraft is left (at most `limit`).
    void run_until_no_craft(int limit = 200) {
        // The count is taken before each step, so the run stops right after the step that removed
        // the last craft and the effects are still fresh. Reaching the limit (200 steps of 0.02 s,
        // 4 s) fails nothing here; the caller's expectations have to show a craft that survived.
        for (int i = 0; i < limit && live<Damage_Control_Center_CS>() > 0; ++i)
            step();
    }
    // Looks at root objects only: something of the same name under a parent is not counted. Dead
    // objects still listed among the roots are skipped, and each match adds a bool as 1.
    int roots_named(const std::string& name) const {
        int n = 0;
        for (eng::GameObject* o : world.roots())
            n += o->alive() && o->name() == name;
        return n;
    }
    // Gives the first living match, or null when there is none, so tests assert the count with
    // roots_named before they dereference the result.
    eng::GameObject* root_named(const std::string& name) const {
        for (eng::GameObject* o : world.roots())
            if (o->alive() && o->name() == name)
                return o;
        return nullptr;
    }
    // Every registered body is alive and every live identity is registered.
    void expect_registry_exact() const {
        // The two kinds are tallied apart, so a fragment registered as a satellite shows up even
        // when the total is right.
        int satellites = 0, debris = 0;
        // The conditional picks one of the two counters itself, not a copy of it, so the increment
        // lands in that counter.
        for (Debris_ID_CS* id : world.find_components<Debris_ID_CS>())
            (id->is_satellite() ? satellites : debris)++;
        EXPECT_EQ(registry->satellite_count(), satellites);
        EXPECT_EQ(registry->debris_count(), debris);
    }
};

TEST_F(Damage, FirstContactBreaksBothCraftUpEachNamingTheOther) {
    // The craft start 6 units apart and close at 20 units a second, so their centres would meet
    // after 0.3 s, or 15 steps, well inside the limit of 200.
    craft(Vec3(-3, 100, 0), Vec3(10, 0, 0));
    craft(Vec3(3, 100, 0), Vec3(-10, 0, 0));
    run_until_no_craft();
    const std::vector<std::string> expected = {"Sat. #0000 Launcehd.", "Sat. #0001 Launcehd.",
                                               "Sat. #0000 Collided with Sat. #0001.",
                                               "Sat. #0001 Collided with Sat. #0000."};
    std::vector<std::string> lines = log_lines();
    // Must stop the test on a wrong count, because the lines at index 2 and 3 are read next. The
    // whole log is printed to show what came instead.
    ASSERT_EQ(lines.size(), expected.size()) << log->logText->text;
    // Which of the two hears of the contact first is up to the physics engine.
    if (lines[2] > lines[3])
        std::swap(lines[2], lines[3]);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(registry->satellite_count(), 0);
    EXPECT_EQ(registry->debris_count(), 10) << "five pieces from each break-up";
    EXPECT_EQ(roots_named("Explosion"), 2);
    EXPECT_EQ(roots_named("Sat_A"), 0) << "both craft are gone with everything under them";
    expect_registry_exact();
}

TEST_F(Damage, CraftHittingAFragmentNamesItAndTheFragmentEndsSilently) {
    spawn("Craft_Pieces", Vec3(0, 100, 0));
    step(110);  // the fragments' colliders come on after 2 s
    ASSERT_EQ(registry->debris_count(), 5);
    craft(Vec3(-10, 99.9f, 0.2f), Vec3(25, 0, 0));
    run_until_no_craft();
    const std::vector<std::string> expected = {"Sat. #0000 Launcehd.",
                                               "Sat. #0000 Collided with Debris."};
    EXPECT_EQ(log_lines(), expected);
    EXPECT_EQ(registry->satellite_count(), 0);
    // Five old fragments and five pieces of the broken craft would make ten; fewer than ten means
    // that at least one ended. It is no exact count because the craft may touch more than one.
    EXPECT_LT(live<Damage_Control_Child_Debris_CS>(), 5 + 5) << "the hit fragment ended";
    expect_registry_exact();
}

TEST_F(Damage, ACrashBurnsUpOnThePlanetAndNamesIt) {
    struct Case {
        const char* name;
        bool planetComponent;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a planet", true, {"Sat. #0000 Launcehd.", "Sat. #0000 Crashed on the Rock."}},
        {"planet layer, no planet component", false, {"Sat. #0000 Launcehd."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own stage: the launch numbering starts again at #0000, and the
        // planet component removed in one case is back for the next.
        fresh_stage();
        if (!c.planetComponent)
            world.destroy(planet);
        // From 30 units up to the surface at radius 20 is 10 units, about half a second at this
        // speed.
        craft(Vec3(0, 30, 0), Vec3(0, -20, 0));
        run_until_no_craft();
        EXPECT_EQ(log_lines(), c.log);
        EXPECT_EQ(registry->satellite_count(), 0);
        EXPECT_EQ(registry->debris_count(), 0) << "a crash leaves no pieces";
        ASSERT_EQ(roots_named("Crash_Burn"), 1);
        // The planet sits at the origin and the craft falls along the y axis, so y is its distance
        // from the centre and 20 is the surface.
        EXPECT_GT(root_named("Crash_Burn")->position().y, 20.0f)
            << "where the craft was a step before, outside the surface";
    }
}

TEST_F(Damage, LeavingThePlayAreaIsLoggedOnceAndUnregisteredAtOnce) {
    // Held as references that turn false once the object is destroyed; a raw pointer could not be
    // asked that after the steps below.
    const eng::Ref<eng::GameObject> top = craft(Vec3(0, 399.5f, 0), Vec3(0, 60, 0));
    const eng::Ref<eng::GameObject> main = &body_of(top.get())->game_object();
    step();  // registers; the body reaches 400.7 in this step's move
    EXPECT_EQ(registry->satellite_count(), 1);
    step();  // and is found outside in the next
    EXPECT_EQ(registry->satellite_count(), 0) << "removed in the step it left";
    EXPECT_FALSE(top) << "the top object goes at once";
    ASSERT_TRUE(main);
    // Being a root of its own is what lets the main object outlive the top object, whose
    // destruction takes everything still under it.
    EXPECT_EQ(main->parent(), nullptr);
    const float y = main->position().y;
    // 200 steps are 4 s, and at 60 units a second that is about 240 units, so the 200 expected
    // below leaves some room.
    step(4 * 50);
    ASSERT_TRUE(main) << "the main object coasts on for 5 s";
    EXPECT_GT(main->position().y, y + 200.0f);
    // Together with the 200 steps before, this makes 251 steps or 5.02 s, just past the 5 s of
    // coasting.
    step(51);
    EXPECT_FALSE(main);
    const std::vector<std::string> expected = {"Sat. #0000 Launcehd.", "Sat. #0000 Out of area."};
    EXPECT_EQ(log_lines(), expected);
}

TEST_F(Damage, FragmentsEndOnContactOrOutsideWithoutALogLine) {
    eng::GameObject* pieces = spawn("Craft_Pieces", Vec3(0, 60, 0));
    std::vector<Damage_Control_Child_Debris_CS*> fragments;
    pieces->get_components_in_children(fragments);
    ASSERT_EQ(fragments.size(), 5u);
    fragments[0]->Receive_Forece(Vec3(0, -15, 0), Vec3(0, 100, 0), 0.0f);  // onto the planet
    fragments[1]->Receive_Forece(Vec3(0, 300, 0), Vec3(0, 100, 0), 0.0f);  // out of the area
    step();
    EXPECT_EQ(registry->debris_count(), 5);
    for (Damage_Control_Child_Debris_CS* f : fragments)
        EXPECT_EQ(f->game_object().parent(), nullptr) << "each fragment is a body of its own";
    // 150 steps are 3 s. Two of the five fragments end in that time, one on the planet and one
    // outside, which leaves the three expected.
    step(150);  // past the 2 s without collider, so the first can touch the planet
    EXPECT_EQ(registry->debris_count(), 3);
    EXPECT_TRUE(log_lines().empty()) << log->logText->text;
    expect_registry_exact();
}

TEST_F(Damage, ABreakUpLeavesPiecesOnlyBelowTheLimit) {
    struct Case {
        const char* name;
        int others;  // registered besides the craft
        bool spawnDebris;
        int pieces;
    };
    const Case cases[] = {
        {"199 bodies with the craft: all five pieces", 198, true, 5},
        {"200 bodies: none", 199, true, 0},
        {"pieces switched off", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_stage();
        // The options are reached through a static member, not through the stage, so the loop sets
        // the flag for each case and puts it back at the end.
        General_Settings_CS::Current_Option_Data->Spawn_Debris = c.spawnDebris;
        eng::GameObject* wall = world.create_object("Wall");  // no identity: no log line
        // The wall is 1 deep, so its near face is at z = 4.5; the craft flies at it from z = 0
        // with 20 units a second.
        wall->set_position(Vec3(0, 100, 5));
        wall->add_component<eng::BoxCollider>()->set_size(Vec3(20, 20, 1));
        // The registry is filled before the launch, so the count already stands at its case's
        // value when the craft breaks up.
        fill_registry(c.others);
        craft(Vec3(0, 100, 0), Vec3(0, 0, 20));
        run_until_no_craft();
        // The craft itself is gone from the count. The first case ends at 198 + 5 = 203: the limit
        // decides whether a break-up leaves pieces and does not cap the total afterwards.
        EXPECT_EQ(registry->Debris_Count(), c.others + c.pieces);
        EXPECT_EQ(log_lines().size(), 1u) << "only the launch: the wall has no name";
        EXPECT_EQ(roots_named("Explosion"), 1) << "the effect comes either way";
        General_Settings_CS::Current_Option_Data->Spawn_Debris = true;
    }
}

// A piece template whose top object holds nothing but its two pieces: no effect that would
// remove it. Both ways of releasing pieces must still remove the emptied top object.
TEST_F(Damage, AnEmptiedPieceTemplateIsRemovedWhateverItCarries) {
    // Builds the two children as JSON text. While the string is still empty the first piece gets
    // no comma and sits at x = -0.6; the second gets a comma and 0.6. Doubled braces are literal
    // braces to fmt, and each piece names itself in its transform, rigidbody and collider fields.
    std::string piece;
    for (const char* name : {"Bare_1", "Bare_2"})
        piece +=
            fmt::format(R"({}{{"name": "{}", "layer": 11, "position": [{}, 0, 0], "components": [
            {{"type": "RigidBody", "mass": 20}}, {{"type": "SphereCollider", "radius": 0.3}},
            {{"type": "Debris_ID_CS", "isSatellite": false, "Name": "Debris",
              "Body_Transform": "{}", "Body_Rigidbody": "{}"}},
            {{"type": "Damage_Control_Child_Debris_CS", "thisTransform": "{}",
              "thisRigidbody": "{}", "thisCollider": "{}"}}]}})",
                        piece.empty() ? "" : ",", name, piece.empty() ? -0.6 : 0.6, name, name,
                        name, name, name);
    struct Case {
        const char* name;
        bool breakUp;  // else the rocket stage separates
    };
    for (const Case c : {Case{"a break-up", true}, Case{"a rocket separation", false}}) {
        SCOPED_TRACE(c.name);
        fresh_stage();
        // Added after fresh_stage, which sets the fixture up again, and before anything that names
        // the template is released.
        headless.engine().content().add_file(
            "templates/Bare_Pieces.json",
            R"({"format": 1, "root": {"name": "Bare_Pieces", "children": [)" + piece + "]}}");
        if (c.breakUp) {
            eng::GameObject* top = craft(Vec3(0, 100, 0), Vec3(0, 0, 20));
            // Only this one craft is pointed at the bare template.
            test::set_field(*body_of(top)->game_object().get_component<Damage_Control_Center_CS>(),
                            "childDebrisPrefab", "\"Bare_Pieces\"");
            eng::GameObject* wall = world.create_object("Wall");
            wall->set_position(Vec3(0, 100, 5));
            wall->add_component<eng::BoxCollider>()->set_size(Vec3(20, 20, 1));
            run_until_no_craft();
            world.destroy(wall);  // the pieces bounce back off it; let them fly free
        } else {
            eng::GameObject* top = spawn("Sat_A", Vec3(0, 100, 0));
            std::vector<Debris_Rocket_Control_CS*> stages;
            top->get_components_in_children(stages);
            ASSERT_EQ(stages.size(), 1u);
            test::set_field(*stages[0], "separatedObjectPrefab", "\"Bare_Pieces\"");
            // Ends the boost by hand instead of waiting for it to burn out; the step after it lets
            // the separation happen.
            top->get_component<Debris_Booster_Control_CS>()->Boost_Finished();
            step();
        }
        ASSERT_EQ(registry->debris_count(), 2) << "both pieces are out and registered";
        EXPECT_EQ(roots_named("Bare_1") + roots_named("Bare_2"), 2) << "each a body of its own";
        // The cast drops any fraction of a step, so two more steps make sure that the lingering
        // time has fully passed.
        step(static_cast<int>(Damage_Control_Child_Debris_CS::Pieces_Linger / stage::kStep) + 2);
        EXPECT_EQ(roots_named("Bare_Pieces"), 0) << "the emptied top object is gone";
        EXPECT_EQ(roots_named("Bare_1") + roots_named("Bare_2"), 2) << "the pieces fly on";
        expect_registry_exact();
    }
}

TEST_F(Damage, ABreakableObjectShattersAfterItsDelay) {
    const eng::Ref<eng::GameObject> rock = world.create_object("Ice_Rock");
    rock->set_position(Vec3(0, 100, 0));
    rock->set_local_scale(Vec3(6.0f));
    rock->add_component<eng::SphereCollider>()->set_trigger(true);  // radius 3 at this scale
    test::set_field(*rock->add_component<Break_Object_CS>(), "brokenPrefab", "\"Broken_Rock\"");
    // The visitor's lower edge starts at 103.1, just 0.1 above the rock's surface at 103, so at 10
    // units a second it touches almost at once.
    auto visitor = [&](bool trigger) {
        eng::GameObject* o = world.create_object("Visitor");
        o->set_position(Vec3(0, 103.3f, 0));
        o->add_component<eng::RigidBody>()->set_velocity(Vec3(0, -10, 0));
        o->add_component<eng::SphereCollider>()->set_radius(0.2f);
        o->get_component<eng::SphereCollider>()->set_trigger(trigger);
        return o->add_component<TouchFrame>();
    };
    visitor(true);
    // 20 steps are 0.4 s, twice the rock's delay of 0.2 s, so a break started by the trigger would
    // have shown by now.
    step(20);
    EXPECT_TRUE(rock) << "a trigger entering breaks nothing";
    const TouchFrame* touch = visitor(false);
    // The frame cap keeps a rock that never breaks from looping forever; the checks after it then
    // fail.
    while (rock && world.time().frame_count() < 100)
        step();
    // Without a recorded touch the frame would be 0 and the subtraction below would count from the
    // start of the world.
    ASSERT_GT(touch->frame, 0u);
    // 0.2 s of game time after the touch; the clock adds 0.02 s frames in floats, so the wait
    // may take one frame more than ten.
    const uint64_t frames = world.time().frame_count() - touch->frame;
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 11u);
    ASSERT_EQ(roots_named("Broken_Rock"), 1);
    EXPECT_EQ(root_named("Broken_Rock")->local_scale(), Vec3(6.0f)) << "it takes the scale";
    // 98 steps are 1.96 s and the three after them reach 2.02 s, so the two checks close in on the
    // 2 s from both sides.
    step(98);
    EXPECT_EQ(roots_named("Broken_Rock"), 1);
    step(3);
    EXPECT_EQ(roots_named("Broken_Rock"), 0) << "the broken version lives 2 s";
}

}  // namespace
