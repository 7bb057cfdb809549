// Routines on the scaled and unscaled clocks, and their ownership.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"

namespace {

// Each routine writes to the log after a wait ends, so the log shows what resumed and in which
// order.
class Timer : public eng::Component {
public:
    std::vector<std::string> log;

    eng::Routine Scaled(float seconds) {
        co_await eng::wait_seconds(seconds);
        log.push_back("scaled");
    }
    eng::Routine Real(float seconds) {
        co_await eng::wait_real_seconds(seconds);
        log.push_back("real");
    }
    eng::Routine Frames() {
        log.push_back("frame 0");
        co_await eng::next_frame();
        log.push_back("frame 1");
        co_await eng::end_of_frame();
        log.push_back("end of frame 1");
    }
};

struct RoutineTest : ::testing::Test {
    eng::World world;
    Timer* timer = world.create_object("T")->add_component<Timer>();
    // Returns the number of the frame, counted from 1, after which the entry is in the log, or -1
    // at the limit. It searches the whole log, so clear it before waiting for the same entry
    // again.
    int frames_until(const std::string& entry, float dt, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            world.frame(dt);
            if (std::find(timer->log.begin(), timer->log.end(), entry) != timer->log.end())
                return i;
        }
        return -1;
    }
};

TEST_F(RoutineTest, RunsAtOnceThenResumesNextFrameAndAtFrameEnd) {
    timer->start_routine(timer->Frames());
    EXPECT_EQ(timer->log, (std::vector<std::string>{"frame 0"}));
    world.frame(0.01f);
    EXPECT_EQ(timer->log, (std::vector<std::string>{"frame 0", "frame 1", "end of frame 1"}));
}

TEST_F(RoutineTest, ScaledWaitStretchesWithTimeScaleAndStopsAtZero) {
    world.time().set_time_scale(0.5f);
    timer->start_routine(timer->Scaled(1.0f));
    // Each frame adds 0.1 * 0.5 = 0.05 scaled seconds, and 1.0 / 0.05 = 20.
    EXPECT_EQ(frames_until("scaled", 0.1f), 20);  // 2 real seconds

    timer->log.clear();
    world.time().set_time_scale(0.0f);
    timer->start_routine(timer->Scaled(0.1f));
    EXPECT_EQ(frames_until("scaled", 0.1f, 50), -1);
}

TEST_F(RoutineTest, RealWaitIgnoresThePause) {
    world.time().set_time_scale(0.0f);
    timer->start_routine(timer->Real(0.5f));
    // With the scale at 0, real time still grows by 0.1 a frame, so 0.5 seconds take 5 frames.
    EXPECT_EQ(frames_until("real", 0.1f), 5);
}

TEST_F(RoutineTest, RoutineDiesWithItsOwnerOrItsObjectsDeactivation) {
    timer->start_routine(timer->Scaled(0.2f));
    timer->game_object().set_active(false);
    // Longer than the 0.2 second wait, so a routine that was still running would have logged by
    // now. The frame after reactivation shows that it wasn't merely paused.
    world.frame(0.5f);
    timer->game_object().set_active(true);
    world.frame(0.5f);
    EXPECT_TRUE(timer->log.empty()) << "a deactivated object's routines stop for good";

    // After the object is destroyed the plain timer pointer may not be used, so the check goes
    // through this handle.
    eng::Ref<Timer> handle(timer);
    timer->start_routine(timer->Scaled(0.2f));
    world.destroy(&timer->game_object());
    world.frame(0.5f);  // resumes nothing; the owner's memory is gone after this frame
    world.frame(0.5f);
    EXPECT_FALSE(handle);
}

}  // namespace
