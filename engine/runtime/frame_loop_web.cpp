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
    const double began = emscripten_get_now();
    const bool more = l.frame && l.frame();
    // What each frame took of the page's thread, for the benchmark page (web/bench.html):
    // the last 20,000 in Module.orbitFrameMs.
    // clang-format off
    EM_ASM({
        const list = Module.orbitFrameMs || (Module.orbitFrameMs = []);
        if (list.length >= 20000) list.shift();
        list.push($0);
    }, emscripten_get_now() - began);
    // clang-format on
    if (more)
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
