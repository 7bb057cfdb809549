// The ascent of a spacecraft: the booster pushes for its period, the spin tips it over, and
// the rocket stage drops away in pieces when the boost ends.

#include <gtest/gtest.h>

#include "Scripts/Damage_Control_Scripts/Damage_Control_Center_CS.h"
#include "Scripts/Debris_Rocket_Control_CS.h"
#include "Scripts/Debris_Rotation_Control_CS.h"
#include "engine/render/components.h"
#include "tests/game/stage_fixture.h"

namespace {

using eng::Vec3;

// Launches a craft with chosen boost and spin times, advances the world in fixed steps and checks
// what each phase leaves behind: speed, heading, colliders, components and registered debris. Each
// test calls launch() first, since it fills the pointers the rest relies on. The expected step
// counts follow from a step of 0.02 s, with a period running one step longer than its plain
// quotient.
class Ascent : public stage::StageTest {
public:
    eng::GameObject* top = nullptr;
    eng::RigidBody* body = nullptr;
    // Valid only until separation, which removes the component; tests look it up again afterwards
    // instead of reading this pointer.
    Debris_Booster_Control_CS* booster = nullptr;

    // A new craft far above the (pull-less) planet, so only its own parts move it.
    void launch(float boost, float spin, float spinPeriod) {
        top = spawn("Sat_A", Vec3(0, 150, 0));
        body = body_of(top);
        booster = top->get_component<Debris_Booster_Control_CS>();
        // The periods and the spin speed are replaced before the first step, so the whole ascent
        // runs on the test's values.
        booster->Boost_Period = boost;
        auto* rotation = top->get_component<Debris_Rotation_Control_CS>();
        rotation->Rotation_Speed = spin;
        rotation->Rotation_Period = spinPeriod;
    }
    // Looked up by path on every call, so a null result shows that the stage has left the craft.
    eng::GameObject* rocket() const { return world.find("Sat_A/Body/Rocket"); }
    eng::MeshRenderer* hull() const {
        return world.find("Sat_A/Body/Hull")->get_component<eng::MeshRenderer>();
    }
    static float degrees_between(Vec3 a, Vec3 b) {
        // Rounding can take the dot product of two unit vectors just past 1, where acos gives NaN,
        // hence the clamp. The angle has no sign.
        return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)) *
               eng::kRad2Deg;
    }
};

TEST_F(Ascent, ATwoSecondBoostPushes101StepsAndSeparatesOnThe102nd) {
    launch(2.0f, 0.0f, 2.0f);  // no turning: the thrust keeps one direction
    const Vec3 up = body->game_object().up();
    // Speed gained in one step: force over mass, times the step length.
    const float push = booster->Boost_Force / body->mass() * stage::kStep;
    int pushes = 0;
    float speedBefore = 0.0f;
    for (int s = 1; s <= 101; ++s) {
        step();
        if (s == 1) {
            EXPECT_FALSE(hull()->enabled()) << "the rocket stage shows during the ascent";
        }
        const float speed = glm::dot(body->velocity(), up);
        // Adds 1 for a step that gained more than half a push, so rounding neither hides a push
        // nor invents one.
        pushes += speed - speedBefore > 0.5f * push;
        speedBefore = speed;
        ASSERT_NE(rocket(), nullptr) << "still climbing after step " << s;
    }
    EXPECT_EQ(pushes, 101);
    EXPECT_NEAR(speedBefore, 101 * push, 1e-3f);

    // Taken before the separating step, because the fragments are measured against the craft's
    // motion and place at that moment.
    const Vec3 velocity = body->velocity();
    const Vec3 at = body->position();
    step();  // the 102nd: separation, no push
    EXPECT_NEAR(glm::dot(body->velocity(), up), speedBefore, 1e-3f);
    EXPECT_EQ(rocket(), nullptr) << "the stage is gone";
    EXPECT_EQ(world.find("Sat_A/Body/Exhaust"), nullptr) << "the exhaust goes out";
    EXPECT_EQ(top->get_component<Debris_Booster_Control_CS>(), nullptr);
    EXPECT_EQ(top->get_component<Debris_Rotation_Control_CS>(), nullptr);
    EXPECT_TRUE(hull()->enabled()) << "the craft shows its own shape";
    EXPECT_TRUE(body->game_object().get_component<eng::BoxCollider>()->enabled()) << "and collides";

    // The spent stage is three fragments, flying on with a fifth of the craft's velocity and
    // pushed away from its centre.
    std::vector<Debris_ID_CS*> pieces;
    // The craft carries an ID as well; leaving satellites out keeps just the fragments.
    for (Debris_ID_CS* id : world.find_components<Debris_ID_CS>())
        if (!id->is_satellite())
            pieces.push_back(id);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(registry->debris_count(), 3);
    for (Debris_ID_CS* piece : pieces) {
        EXPECT_EQ(piece->Name, "Rocket Stage");
        const Vec3 away = piece->Body_Transform->position() - at;
        // With the inherited fifth taken away, what remains is the separation push, which must
        // point outwards.
        const Vec3 extra = piece->Body_Rigidbody->velocity() - velocity * 0.2f;
        EXPECT_GT(glm::dot(extra, away), 0.0f) << "pushed away from the craft";
    }
}

TEST_F(Ascent, TheSpinTurnsUntilItsPeriodOrTheEndOfTheBoost) {
    struct Case {
        const char* name;
        float boost;
        float spinPeriod;
        float degrees;  // 60 degrees a second over the steps the spin ran
    };
    const Case cases[] = {
        {"spin of 2 s, boost of 3 s: 101 turns of 1.2 degrees", 3.0f, 2.0f, 121.2f},
        {"boost of 1 s stops a 2 s spin: 51 turns", 1.0f, 2.0f, 61.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_stage();
        launch(c.boost, 60.0f, c.spinPeriod);
        const Vec3 up = body->game_object().up();
        // Read before any turning: a spin about this axis keeps the up vector perpendicular to it.
        const Vec3 right = body->game_object().right();
        // 200 steps are 4 s, longer than either boost, so spin and separation are both over. In
        // the second case 51 turns of 1.2 degrees make 61.2.
        step(200);
        EXPECT_EQ(top->get_component<Debris_Rotation_Control_CS>(), nullptr);
        const Vec3 now = body->game_object().up();
        EXPECT_NEAR(degrees_between(up, now), c.degrees, 0.05f);
        EXPECT_NEAR(glm::dot(now, right), 0.0f, 1e-4f) << "about the craft's own right axis";
        step(50);
        EXPECT_LT(glm::length(body->game_object().up() - now), 1e-5f)
            << "no turning once the spin is over";
    }
}

TEST_F(Ascent, TheSpentStageLeavesPiecesOnlyBelowTheLimit) {
    struct Case {
        const char* name;
        int others;  // registered besides the craft
        bool spawnDebris;
        int pieces;
    };
    const Case cases[] = {
        {"199 bodies with the craft: all three pieces", 198, true, 3},
        {"200 bodies: none", 199, true, 0},
        {"pieces switched off", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_stage();
        General_Settings_CS::Current_Option_Data->Spawn_Debris = c.spawnDebris;
        // Filled before the launch, which registers one more: 198 others and the craft make 199.
        fill_registry(c.others);
        launch(0.1f, 60.0f, 2.0f);
        step(10);
        EXPECT_EQ(rocket(), nullptr);
        EXPECT_TRUE(hull()->enabled()) << "the rest of the separation is the same";
        // The limit is compared with the count before the pieces appear, so 199 bodies may grow to
        // 202, while 200 stay at 200.
        EXPECT_EQ(registry->Debris_Count(), c.others + 1 + c.pieces);
        // The options are reached through a static, so the switch is put back for whatever runs
        // next. A failed EXPECT doesn't leave the loop and skip this.
        General_Settings_CS::Current_Option_Data->Spawn_Debris = true;
    }
}

TEST_F(Ascent, TheStageCannotTouchForItsFirstHalfSecond) {
    // A 5 s boost keeps the stage attached throughout, so the collider pointer below stays usable.
    launch(5.0f, 0.0f, 2.0f);
    auto* stageCollider = rocket()->get_component<eng::CapsuleCollider>();
    step();
    EXPECT_FALSE(stageCollider->enabled());
    EXPECT_FALSE(body->game_object().get_component<eng::BoxCollider>()->enabled());
    // 1 + 24 steps make exactly 0.5 s, still without contact; two more steps go clearly past it.
    step(24);
    EXPECT_FALSE(stageCollider->enabled());
    step(2);
    EXPECT_TRUE(stageCollider->enabled());
}

TEST_F(Ascent, ACraftEndedDuringTheAscentTakesItsStageAlong) {
    launch(5.0f, 60.0f, 2.0f);
    step(30);
    body->game_object().get_component<Damage_Control_Center_CS>()->Destroy_Process();
    // 330 steps in all are 6.6 s, beyond the 5 s boost, so a separation that was still pending
    // would have shown itself.
    step(300);
    EXPECT_EQ(registry->Debris_Count(), 0) << "no separation, no pieces";
    EXPECT_EQ(world.find("Sat_A"), nullptr);
}

}  // namespace
