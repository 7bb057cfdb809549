#include <emscripten.h>

#include "engine/runtime/frame_loop.h"

namespace eng {

namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<void()> done;
    int displayFrames = 1;  // asked for
    int timing = 1;         // what the browser's loop has
};

Loop& loop() {
    static Loop* const l = new Loop();  // lives as long as the page
    return *l;
}

void one_frame() {
    Loop& l = loop();
    if (l.timing != l.displayFrames) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, l.displayFrames);
        l.timing = l.displayFrames;
    }
    if (l.frame && l.frame())
        return;
    emscripten_cancel_main_loop();
    l.frame = nullptr;
    if (std::function<void()> done = std::move(l.done))
        done();
}

}  // namespace

void run_frame_loop(std::function<bool()> frame, std::function<void()> done) {
    Loop& l = loop();
    l.frame = std::move(frame);
    l.done = std::move(done);
    // 0 frames a second: at the display's refresh (requestAnimationFrame). The last argument
    // leaves the caller here for good, with its stack kept, as an endless loop would.
    emscripten_set_main_loop(one_frame, 0, 1);
}

bool frame_loop_paces_itself() {
    return true;
}

void set_display_frames_per_frame(int displayFrames) {
    Loop& l = loop();
    l.displayFrames = displayFrames < 1 ? 1 : displayFrames;  // from the next frame on
}

}  // namespace eng
