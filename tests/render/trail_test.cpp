// Trails record the path of their object in game time, in headless runs too; time 0 removes
// every point and records none; restoring the time starts afresh.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/trail.h"

namespace {

// Trails are driven in fixed steps of a sixtieth of a second, so the number of points follows from
// the number of frames. Mover shifts its object and then runs a world frame, in which the trail
// records the new place and drops points that are too old. Tests set the trail's time or emission
// between runs of frames and count what remains; the width and colour test needs no frames.
constexpr float kDt = 1.0f / 60.0f;

// Members are initialised in the order written, and each needs the one before it, so they must not
// be reordered.
struct Mover {
    eng::World world;
    eng::GameObject* object = world.create_object("Body");
    eng::TrailRenderer* trail = object->add_component<eng::TrailRenderer>();

    // Moves the object `step` units along +X every frame.
    void frames(int count, float step = 1.0f) {
        for (int i = 0; i < count; ++i) {
            // Moving before the frame means that frame n records x = n at the default step, the
            // first point being at 1 and not 0.
            object->set_position(object->position() + eng::Vec3(step, 0, 0));
            world.frame(kDt);
        }
    }
};

TEST(Trail, PointsLiveForTheTrailTime) {
    Mover m;
    m.trail->set_time(0.5f);
    m.frames(10);
    EXPECT_EQ(m.trail->points().size(), 10u);
    EXPECT_FLOAT_EQ(m.trail->points().back().position.x, 10.0f);
    m.frames(110);  // two seconds: only the last half second stays
    const auto points = m.trail->points();
    // Half a second is 30 frames, so about x = 91 to 120 remains; the margin covers rounding in
    // the summed frame times.
    EXPECT_NEAR(static_cast<float>(points.size()), 30.0f, 1.5f);
    EXPECT_FLOAT_EQ(points.back().position.x, 120.0f);
    EXPECT_GE(points.front().position.x, 89.0f);
}

TEST(Trail, TimeZeroRemovesEveryPointAndRecordsNone) {
    Mover m;
    m.trail->set_time(1.0f);
    m.frames(20);
    ASSERT_EQ(m.trail->points().size(), 20u);
    m.trail->set_time(0.0f);
    EXPECT_TRUE(m.trail->points().empty()) << "gone at once";
    m.frames(20);
    EXPECT_TRUE(m.trail->points().empty()) << "none made while the time is 0";
    m.trail->set_time(1.0f);
    m.frames(5);
    ASSERT_EQ(m.trail->points().size(), 5u) << "restoring the time does not bring old points back";
    // The object kept moving while nothing was recorded and stood at 40, so the new points are 41
    // to 45.
    EXPECT_GT(m.trail->points().front().position.x, 40.0f);
}

TEST(Trail, NegativeOrNonFiniteTimeCountsAsZero) {
    Mover m;
    m.frames(5);
    // Infinity does not mean an endless trail: it empties the trail just as -1 does.
    for (float t : {-1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        m.trail->set_time(t);
        m.frames(3);
        EXPECT_TRUE(m.trail->points().empty()) << t;
        // A usable time lets the next frame record a point, so the next bad value has something to
        // remove.
        m.trail->set_time(1.0f);
        m.frames(1);
    }
}

TEST(Trail, EmittingAndMinimumDistance) {
    Mover m;
    // Ten seconds outlasts the 30 frames run here, so no point expires and the counts depend on
    // emission alone.
    m.trail->set_time(10.0f);
    m.trail->minVertexDistance = 0.1f;
    m.frames(10, 0.05f);  // a point every second frame
    EXPECT_EQ(m.trail->points().size(), 5u);
    m.frames(10, 0.0f);  // standing still makes no points
    EXPECT_EQ(m.trail->points().size(), 5u);
    // Switching emission off stops new points but keeps those already made; clear is what removes
    // them.
    m.trail->emitting = false;
    m.frames(10);
    EXPECT_EQ(m.trail->points().size(), 5u);
    m.trail->clear();
    EXPECT_TRUE(m.trail->points().empty());
}

TEST(Trail, PointsDoNotAgeWhileTimeStands) {
    Mover m;
    m.trail->set_time(0.2f);
    m.frames(6);
    m.world.time().set_time_scale(0.0f);
    // Sixty frames would be a full second, five times the trail's life, if time were running.
    m.frames(60, 0.0f);
    EXPECT_EQ(m.trail->points().size(), 6u);
}

TEST(Trail, WidthAndColourAlongTheTrail) {
    eng::World world;
    auto* t = world.create_object("T")->add_component<eng::TrailRenderer>();
    t->startWidth = 2.0f;
    t->endWidth = 0.0f;
    t->startColor = {1, 0, 0, 1};
    t->endColor = {0, 0, 1, 0};
    EXPECT_FLOAT_EQ(t->width_at(0.0f), 2.0f);
    // A quarter of the way from 2 to 0: 2 - 2 * 0.25 = 1.5.
    EXPECT_FLOAT_EQ(t->width_at(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(t->width_at(3.0f), 0.0f) << "clamped to the tail";
    EXPECT_FLOAT_EQ(t->color_at(0.5f).x, 0.5f);
    EXPECT_FLOAT_EQ(t->color_at(0.5f).w, 0.5f);
    // The curve runs from 1 to 3, so it gives 2 at the middle, and the multiplier 0.5 brings that
    // to 1.
    t->widthCurve = eng::Curve::linear(0.0f, 1.0f, 1.0f, 3.0f);
    t->widthMultiplier = 0.5f;
    EXPECT_FLOAT_EQ(t->width_at(0.5f), 1.0f) << "the curve, when set, replaces the two widths";
}

}  // namespace
