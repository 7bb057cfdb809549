#pragma once
// Application-wide switches that game code may set: quitting, background running, cursor,
// frame pacing. The executable reads them after each frame.

namespace eng {

struct Application {
    bool quitRequested = false;
    bool runInBackground = true;
    bool cursorVisible = true;
    bool cursorLocked = false;
    // Frames per second the loop paces to; -1 means the display's own rate (vsync).
    int targetFrameRate = -1;
    // The display's refresh rate as a ratio (60/1 unless the display says otherwise).
    int refreshNumerator = 60;
    int refreshDenominator = 1;

    void quit() { quitRequested = true; }
};

}  // namespace eng
