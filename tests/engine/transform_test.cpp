// Transforms and the maths game code leans on.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace {

// Compares component by component, so a failure shows which axis is off. The default tolerance
// absorbs float rounding from trigonometry and parent transforms; angles derived from a rotation
// need a looser one.
void expect_near(const eng::Vec3& a, const eng::Vec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Transform, EulerAnglesReadBackAsSetAndTurnAxesAsExpected) {
    eng::World world;
    eng::GameObject* o = world.create_object("O");
    // 400 and -30 lie outside [0, 360) on purpose: angles set as angles must read back exactly,
    // neither wrapped nor derived again from the rotation.
    o->set_euler_angles({10, 400, -30});
    EXPECT_EQ(o->euler_angles(), eng::Vec3(10, 400, -30));
    // z, then x, then y: pitch 90 about x turns forward to -y.
    o->set_euler_angles({90, 0, 0});
    expect_near(o->forward(), {0, -1, 0});
    o->set_euler_angles({0, 90, 0});
    // A quarter turn about y takes forward from +z to +x; the one about z below takes right from
    // +x to +y.
    expect_near(o->forward(), {1, 0, 0});
    o->set_euler_angles({0, 0, 90});
    expect_near(o->right(), {0, 1, 0});
    // Set as a rotation: angles are derived, in [0, 360).
    o->set_rotation(eng::euler_to_rotation({-20, 30, 40}));
    // -20 comes back as -20 + 360 = 340. The trip through a quaternion costs precision, hence the
    // wider tolerance.
    expect_near(o->euler_angles(), {340, 30, 40}, 1e-3f);
}

TEST(Transform, ReparentingKeepsTheWorldPose) {
    eng::World world;
    eng::GameObject* parent = world.create_object("P");
    parent->set_position({10, 0, 0});
    parent->set_euler_angles({0, 90, 0});
    // The scale is uniform, so the turned parent adds no shear and the child's world scale can be
    // kept exactly, by a local scale of 0.5.
    parent->set_local_scale({2, 2, 2});
    eng::GameObject* o = world.create_object("O");
    o->set_position({1, 2, 3});
    o->set_euler_angles({0, 0, 45});
    const eng::Quat before = o->rotation();
    // The local pose must be worked out anew from the world one: the offset (-9, 2, 3) from the
    // parent, turned back by 90 about y, is (-3, 2, -9), and halved for the scale gives a local
    // position of (-1.5, 1, -4.5).
    o->set_parent(parent);
    expect_near(o->position(), {1, 2, 3});
    // q and -q are the same rotation, so the absolute value of the dot product is what must be
    // near 1.
    EXPECT_NEAR(std::abs(glm::dot(o->rotation(), before)), 1.0f, 1e-5f);
    expect_near(o->lossy_scale(), {1, 1, 1});
    expect_near(parent->transform_point(o->local_position()), {1, 2, 3});
    o->set_parent(nullptr);
    expect_near(o->position(), {1, 2, 3});
    EXPECT_EQ(world.find("O"), o);
    // No cycles.
    o->set_parent(parent);
    // o is already below parent, so this request must be ignored and leave parent at the top
    // level.
    parent->set_parent(o);
    EXPECT_EQ(parent->parent(), nullptr);
}

// Every way of changing where an object is, or whether and on which layer it counts, marks it
// and everything below it as changed; reading does not.
TEST(Transform, ChangesMarkTheObjectAndItsDescendants) {
    eng::World world;
    eng::GameObject* top = world.create_object("Top");
    eng::GameObject* mid = world.create_object("Mid", top);
    eng::GameObject* leaf = world.create_object("Leaf", mid);
    eng::GameObject* elsewhere = world.create_object("Elsewhere");
    // The changes run in this order on the same objects, each starting from what the one before
    // left. The parent change comes last: mid still hangs under top then, so it is detached, and
    // top must stay unmarked even as the parent just left.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"local position",
         [&] {
             mid->set_local_position({1, 2, 3});
         }},
        {"world position",
         [&] {
             mid->set_position({0, 1, 0});
         }},
        {"local rotation",
         [&] {
             mid->set_local_rotation(eng::euler_to_rotation({0, 10, 0}));
         }},
        {"world rotation",
         [&] {
             mid->set_rotation(eng::euler_to_rotation({5, 0, 0}));
         }},
        {"euler angles",
         [&] {
             mid->set_local_euler_angles({0, 0, 45});
         }},
        {"scale",
         [&] {
             mid->set_local_scale({2, 2, 2});
         }},
        {"layer", [&] { mid->set_layer(3); }},
        {"activation", [&] { mid->set_active(!mid->active_self()); }},
        {"parent", [&] { mid->set_parent(mid->parent() ? nullptr : top); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // The previous round's change may carry this very tick, so changed_since has to mean
        // strictly later than the tick given.
        const uint64_t tick = world.change_clock();
        (void)leaf->position(), (void)leaf->rotation(), (void)leaf->lossy_scale();
        EXPECT_FALSE(leaf->changed_since(tick)) << "a read counted as a change";
        change();
        // The clock has to advance with the change, or a caller holding the earlier tick could not
        // tell that something happened.
        EXPECT_GT(world.change_clock(), tick);
        EXPECT_TRUE(mid->changed_since(tick));
        EXPECT_TRUE(leaf->changed_since(tick));
        EXPECT_FALSE(top->changed_since(tick)) << "above the change";
        EXPECT_FALSE(elsewhere->changed_since(tick));
    }
}

// place() must leave an object exactly as set_position then set_rotation do, and give back
// exactly what position() and rotation() then read, under any chain of parents.
TEST(Transform, PlacingMatchesSettingPositionThenRotationBitForBit) {
    struct Chain {
        const char* what;
        std::vector<std::pair<eng::Vec3, eng::Vec3>> parents;  // position, scale; turned
    };
    // Parents are listed outermost first. The flat one has a zero y scale, which has no inverse,
    // so place() must treat that case just as the separate setters do.
    const std::vector<Chain> chains = {
        {"top level", {}},
        {"moved parent", {{{1, 2, 3}, {1, 1, 1}}}},
        {"scaled parent", {{{-4, 0.5f, 9}, {1.5f, 0.25f, 3}}}},
        {"flat parent", {{{0, 1, 0}, {2, 0, 1}}}},
        {"deep chain", {{{1, 0, 0}, {2, 2, 2}}, {{0, 3, 0}, {0.5f, 1, 1}}, {{0, 0, 7}, {1, 3, 1}}}},
    };
    const eng::Vec3 p(10.3f, -2.7f, 0.11f);
    const eng::Quat q = glm::normalize(eng::Quat(0.3f, -0.5f, 0.7f, 0.2f));
    // Compares bytes rather than values: 0 and -0 count as different, and a NaN matches one with
    // the same bits, neither of which == would give.
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Chain& chain : chains) {
        eng::World world;
        eng::GameObject* parent = nullptr;
        float turn = 10.0f;
        for (const auto& [at, scale] : chain.parents) {
            parent = world.create_object("P", parent);
            parent->set_local_position(at);
            parent->set_local_scale(scale);
            // The turn grows by 17 per level, so a deep chain gets (10, 20, -10), (27, 54, -27)
            // and (44, 88, -44), with no two parents aligned.
            parent->set_local_euler_angles({turn, 2 * turn, -turn});
            turn += 17.0f;
        }
        eng::GameObject* a = world.create_object("A", parent);
        eng::GameObject* b = world.create_object("B", parent);
        a->set_position(p);
        a->set_rotation(q);
        eng::Vec3 readPosition;
        eng::Quat readRotation;
        // Read after a has been set, so that only the placing of b can count as the change.
        const uint64_t before = world.change_clock();
        b->place(p, q, readPosition, readRotation);
        EXPECT_TRUE(b->changed_since(before)) << chain.what;
        EXPECT_TRUE(same(a->local_position(), b->local_position())) << chain.what;
        EXPECT_TRUE(same(a->local_rotation(), b->local_rotation())) << chain.what;
        EXPECT_TRUE(same(readPosition, b->position())) << chain.what;
        EXPECT_TRUE(same(readRotation, b->rotation())) << chain.what;
    }
}

TEST(Transform, LookRotationFollowsForwardAndUpHint) {
    const eng::Quat q = eng::look_rotation({0, 0, -1}, {0, 1, 0});
    expect_near(q * eng::forward_axis(), {0, 0, -1});
    expect_near(q * eng::up_axis(), {0, 1, 0});
    // The up hint is not of unit length. Normalised it is about (0, 0.71, 0.71), which is why the
    // y of the resulting up axis must exceed 0.5.
    const eng::Quat tilted = eng::look_rotation({1, 0, 0}, {0, 1, 1});
    expect_near(tilted * eng::forward_axis(), {1, 0, 0});
    EXPECT_GT((tilted * eng::up_axis()).y, 0.5f);
    // Degenerate inputs give something sane, never NaN.
    EXPECT_TRUE(eng::is_finite(eng::look_rotation({0, 1, 0}, {0, 1, 0})));
    EXPECT_TRUE(eng::is_finite(eng::look_rotation({0, 0, 0})));
}

TEST(Maths, FloorModuloStepWrapsBothWays) {
    struct Case {
        int index, step, count, expected;
    };
    // Index 0 with step -4 in a count of 3 must give 2, where the built-in % gives -1. Cases with
    // step 0 show that an index already out of range is wrapped too: 7 in 5 gives 2.
    for (const Case& c : {Case{0, -1, 3, 2}, Case{2, 1, 3, 0}, Case{1, 0, 3, 1}, Case{0, -4, 3, 2},
                          Case{4, 0, 5, 4}, Case{7, 0, 5, 2}, Case{0, 1, 1, 0}}) {
        EXPECT_EQ(eng::floor_mod_step(c.index, c.step, c.count), c.expected)
            << c.index << " + " << c.step << " mod " << c.count;
    }
}

TEST(Maths, SmoothDampSettlesWithoutOvershootAndRespectsSpeedLimit) {
    float velocity = 0.0f, x = 0.0f;
    float maxSeen = 0.0f;
    // Ten seconds of frames, over thirty smoothing times, with velocity carried from call to call;
    // starting it afresh each time would lose the motion's momentum.
    for (int i = 0; i < 600; ++i) {
        x = eng::smooth_damp(x, 10.0f, velocity, 0.3f, 1.0f / 60.0f);
        maxSeen = std::max(maxSeen, x);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    EXPECT_LE(maxSeen, 10.0f);

    eng::Vec3 v(0.0f), p(0.0f);
    p = eng::smooth_damp(p, {100, 0, 0}, v, 1.0f, 0.1f, 5.0f);
    // The limit holds for the length of the velocity vector, with a little room for rounding.
    EXPECT_LE(glm::length(v), 5.0f + 1e-3f);
    EXPECT_EQ(eng::smooth_damp(3.0f, 5.0f, velocity, 0.3f, 0.0f), 3.0f) << "no time, no move";

    float angularVelocity = 0.0f;
    // The way from 350 to 10 is +20, not -340. The result is not wrapped into [0, 360), so callers
    // may see angles past 360.
    const float a = eng::smooth_damp_angle(350.0f, 10.0f, angularVelocity, 0.1f, 0.05f);
    EXPECT_GT(a, 350.0f) << "goes the short way round through 360";
}

TEST(Maths, MoveTowardLandsExactly) {
    // A full step would reach 1.05; the result must be the target itself, so the comparison is
    // exact.
    EXPECT_EQ(eng::move_toward(0.95f, 1.0f, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(eng::move_toward(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(eng::move_toward(1.0f, 0.0f, 0.25f), 0.75f);
    // The distance is 5, so a step of 1 covers a fifth of (3, 4, 0): the limit applies to the
    // length, not to each axis.
    expect_near(eng::move_toward(eng::Vec3(0), {3, 4, 0}, 1.0f), {0.6f, 0.8f, 0});
}

TEST(Maths, QuaternionLerpTakesTheShortArcAndStaysNormalised) {
    const eng::Quat a = eng::euler_to_rotation({0, 10, 0});
    const eng::Quat b = -eng::euler_to_rotation({0, 30, 0});  // same rotation, other sign
    // The signs differ, so one end has to be negated before blending to get 20 degrees, halfway
    // between 10 and 30. The blend of two unit quaternions is shorter than 1 and must be
    // normalised again.
    const eng::Quat m = eng::lerp_rotation(a, b, 0.5f);
    EXPECT_NEAR(glm::length(m), 1.0f, 1e-6f);
    EXPECT_NEAR(eng::rotation_to_euler(m).y, 20.0f, 0.1f);
}

TEST(Curve, HermiteSegmentsAsAnEditorDrawsThem) {
    const eng::Curve line = eng::Curve::linear(0, 1, 1, 0);
    EXPECT_FLOAT_EQ(line.evaluate(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(line.evaluate(-1.0f), 1.0f) << "holds the end values";
    EXPECT_FLOAT_EQ(line.evaluate(2.0f), 0.0f);
    // Flat tangents give the smoothstep shape.
    const eng::Curve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(ease.evaluate(0.5f), 0.5f);
    // Smoothstep is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(ease.evaluate(0.25f), 0.15625f, 1e-6f);
    // Keys out of order are sorted; NaN reads the first key.
    const eng::Curve unsorted({{1, 5, 0, 0}, {0, 1, 0, 0}});
    EXPECT_FLOAT_EQ(unsorted.evaluate(0.0f), 1.0f);
    // NaN compares false with every key time, so a search by time alone would not settle on a key.
    EXPECT_FLOAT_EQ(unsorted.evaluate(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    // A curve without keys reads 0.
    EXPECT_FLOAT_EQ(eng::Curve().evaluate(0.5f), 0.0f);
}

}  // namespace
