#pragma once
// The platform's frame loop. On the desktop the game's thread plays frame after frame itself
// (pacing each by vsync or by sleeping); in a browser the page must get control back after
// every frame, so the browser calls each frame, once per display refresh
// (requestAnimationFrame). run_frame_loop hides the difference: it calls `frame` until it
// returns false, then `done`.
//
// On the desktop run_frame_loop returns after `done`. In a browser it returns at once without
// ever coming back to its caller's code; the caller's locals stay alive (the stack is kept),
// and `done` runs when the last frame has been played.

#include <functional>

namespace eng {

void run_frame_loop(std::function<bool()> frame, std::function<void()> done);

// True where the platform paces frames by the display itself and a frame must never wait
// (a browser): then set_frames_per_display_frame chooses the pace instead, 1 for every refresh,
// 2 for every other one.
bool frame_loop_paces_itself();
void set_display_frames_per_frame(int displayFrames);

}  // namespace eng
