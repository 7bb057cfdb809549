#include "engine/runtime/frame_loop.h"

namespace eng {

void run_frame_loop(std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {
    }
    if (done)
        done();
}

bool frame_loop_paces_itself() {
    return false;
}

void set_display_frames_per_frame(int) {}  // the desktop paces by vsync or by sleeping

}  // namespace eng
