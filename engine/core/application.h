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

    // The display's refresh rate in frames per second (60 when it reports none).
    double refresh_rate() const {
        const double rate = refreshDenominator > 0
                                ? static_cast<double>(refreshNumerator) / refreshDenominator
                                : 0.0;
        return rate > 0.0 ? rate : 60.0;
    }
    // How the loop keeps targetFrameRate: the display's own rate (or any faster target) by
    // vsync, a slower target by sleeping to it with vsync off. sleepRate is the rate to sleep
    // to when vsync is off or cannot wait (offscreen); 0 keeps no rate.
    struct Pacing {
        bool vsync = true;
        double sleepRate = 0.0;
    };
    Pacing pacing() const {
        const double display = refresh_rate();
        if (targetFrameRate > 0 && targetFrameRate < static_cast<int>(display))
            return {false, static_cast<double>(targetFrameRate)};
        return {true, display};
    }
};

}  // namespace eng
