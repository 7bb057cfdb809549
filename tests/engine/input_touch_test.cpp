// The one touch rule every source of touches goes through: each touch shows one phase a frame,
// a press and its release are both seen even within one frame, deltas add up within a frame.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/input_state.h"

namespace {

using eng::InputState;
using eng::Vec2;

// One change a touch source makes between two frames.
struct Op {
    enum Kind { Down, Move, Up, Cancel } kind;
    int finger = 0;
    Vec2 at{0.0f};
};
Op down(int f, float x, float y) {
    return {Op::Down, f, {x, y}};
}
Op move(int f, float x, float y) {
    return {Op::Move, f, {x, y}};
}
Op up(int f) {
    return {Op::Up, f, {}};
}
Op cancel() {
    return {Op::Cancel, 0, {}};
}

// This frame's touches as "finger:phase@x,y+dx,dy" (the delta only when there is one).
std::string shown(const InputState& in) {
    static const char* phases[] = {"began", "moved", "still", "ended", "cancelled"};
    std::string out;
    for (const eng::Touch& t : in.touches()) {
        if (!out.empty())
            out += " ";
        out += std::to_string(t.fingerId);
        out += ':';
        out += phases[static_cast<int>(t.phase)];
        out += '@';
        out += std::to_string(std::lround(t.position.x));
        out += ',';
        out += std::to_string(std::lround(t.position.y));
        if (t.deltaPosition != Vec2(0.0f)) {
            out += '+';
            out += std::to_string(std::lround(t.deltaPosition.x));
            out += ',';
            out += std::to_string(std::lround(t.deltaPosition.y));
        }
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<std::vector<Op>> frames;  // what happens before each frame
    std::vector<std::string> seen;        // what the frame's readers see
};

TEST(TouchRule, OnePhaseAFrameAndNothingMissed) {
    const Case cases[] = {
        {"down and up in one frame",
         {{down(0, 10, 20), up(0)}, {}, {}},
         {"0:began@10,20", "0:ended@10,20", ""}},
        {"down on one frame, up on the next",
         {{down(0, 10, 20)}, {up(0)}, {}},
         {"0:began@10,20", "0:ended@10,20", ""}},
        {"a touch that began follows the finger with no delta; moves then add up",
         {{down(0, 10, 20), move(0, 15, 20)}, {move(0, 20, 20), move(0, 30, 25)}, {}},
         {"0:began@15,20", "0:moved@30,25+15,5", "0:still@30,25"}},
        {"down, move and up in one frame end where the finger left",
         {{down(0, 10, 20), move(0, 40, 20), up(0)}, {}},
         {"0:began@40,20", "0:ended@40,20"}},
        {"a move to where the touch is changes nothing",
         {{down(0, 10, 20)}, {move(0, 10, 20)}},
         {"0:began@10,20", "0:still@10,20"}},
        {"move and up without a down are ignored", {{move(3, 10, 20), up(3)}, {}}, {"", ""}},
        {"two fingers keep their own phases",
         {{down(0, 10, 10), down(1, 90, 90)}, {move(1, 80, 90), up(0)}, {}},
         {"0:began@10,10 1:began@90,90", "0:ended@10,10 1:moved@80,90+-10,0", "1:still@80,90"}},
        {"a down of a finger already down is a move",
         {{down(0, 10, 10)}, {down(0, 30, 10)}},
         {"0:began@10,10", "0:moved@30,10+20,0"}},
        {"lifted and down again in one frame: ended now, began next",
         {{down(0, 10, 10)}, {up(0), down(0, 50, 50)}, {}, {}},
         {"0:began@10,10", "0:ended@10,10", "0:began@50,50", "0:still@50,50"}},
        {"two taps in one frame are two presses and two releases, in order",
         {{down(0, 10, 10), up(0), down(0, 50, 50), up(0)}, {}, {}, {}, {}},
         {"0:began@10,10", "0:ended@10,10", "0:began@50,50", "0:ended@50,50", ""}},
        {"cancelling lets go of every held finger at once",
         {{down(0, 10, 10)}, {down(1, 20, 20), up(1), cancel()}, {}},
         {"0:began@10,10", "0:cancelled@10,10 1:cancelled@20,20", ""}},
        {"positions that are not finite and finger -1 are ignored",
         {{down(0, std::nanf(""), 1), down(-1, 5, 5), down(1, 5, 5)},
          {move(1, std::numeric_limits<float>::infinity(), 5)}},
         {"1:began@5,5", "1:still@5,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.frames.size(), c.seen.size());
        InputState in;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            in.begin_frame();
            for (const Op& op : c.frames[f]) {
                switch (op.kind) {
                    case Op::Down:
                        in.touch_down(op.finger, op.at);
                        break;
                    case Op::Move:
                        in.touch_move(op.finger, op.at);
                        break;
                    case Op::Up:
                        in.touch_up(op.finger);
                        break;
                    case Op::Cancel:
                        in.cancel_touches();
                        break;
                }
            }
            EXPECT_EQ(shown(in), c.seen[f]) << "frame " << f;
        }
    }
}

TEST(TouchRule, AFingerIdStaysInUseUntilItsTouchIsGone) {
    // The platform numbers new fingers by the lowest id not in use: an id whose release is
    // still to show must not be given to another finger.
    InputState in;
    in.begin_frame();
    in.touch_down(0, {1, 1});
    in.touch_up(0);
    EXPECT_TRUE(in.finger_in_use(0));
    in.begin_frame();  // shown as ended
    EXPECT_TRUE(in.finger_in_use(0));
    in.begin_frame();
    EXPECT_FALSE(in.finger_in_use(0));
}

// However many fingers a script puts down in one frame, no more than the cap are down at once,
// so every reader of the touches does bounded work for each event; a finger already down still
// moves and lifts, and once fingers lift new ones are taken again.
TEST(TouchRule, NoMoreThanTheCapAreDownAtOnce) {
    InputState in;
    in.begin_frame();
    const int many = static_cast<int>(InputState::kMaxTouches) * 3;
    for (int f = 0; f < many; ++f)
        in.touch_down(1000 + f, {1, 1});
    EXPECT_EQ(in.touch_count(), static_cast<int>(InputState::kMaxTouches));
    EXPECT_FALSE(in.finger_in_use(1000 + many - 1)) << "beyond the cap a finger is ignored";
    in.touch_move(1000, {5, 5});
    EXPECT_EQ(in.find_touch(1000)->position, Vec2(5, 5));
    in.begin_frame();
    in.touch_up(1000);
    in.touch_down(7, {2, 2});
    EXPECT_FALSE(in.finger_in_use(7)) << "the lifting finger is still down this frame";
    in.begin_frame();
    in.touch_down(7, {2, 2});
    EXPECT_TRUE(in.finger_in_use(7));
    EXPECT_EQ(in.touch_count(), static_cast<int>(InputState::kMaxTouches));
}

}  // namespace
