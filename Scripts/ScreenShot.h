#pragma once
// Saves the screen as a PNG file in a folder below the game's data folder: on the O key, or
// through a small "Shot" button at the top left that the Q key shows and hides. File names
// are a time stamp, the title and ".png" (0703140509img.png for 3 July, 14:05:09).

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/core/component.h"
#include "engine/io/registry.h"
#include "engine/ui/ui_system.h"

class ScreenShot : public eng::Component {
public:
    enum class TIME_STAMP : int32_t { MMDDHHMMSS = 0, YYYYMMDDHHMMSS = 1 };

    TIME_STAMP _timeStampStyle = TIME_STAMP::MMDDHHMMSS;
    std::string _imageTitle = "img";
    // Below the data folder; begins and ends with "/".
    std::string _screenShotFolder = "/ScreenShots/";
    bool _shotButtonActive = false;

    static constexpr int kToggleButtonKey = 'q';
    static constexpr int kShotKey = 'o';
    // The shot button: x 10, y 10 from the top left, 40 x 20 screen pixels at every window
    // size (the HUD keeps its texts clear of it).
    static constexpr eng::GuiRect kShotButtonRect{10.0f, 10.0f, 40.0f, 20.0f};

    void update() override;
    void late_update() override;  // the immediate-mode pass: the shot button

    // Takes a shot into the data folder's screenshot folder; skipped (and logged) when there is
    // no data folder (no HOME).
    void Take_Shot();
    // Makes sure the folder exists, then asks the engine for the capture at the end of the frame.
    void imageShooting(const std::string& path, const std::string& title);
    void imagePathCheck(const std::string& path);
    // The local date and time as "MMddHHmmss", or "yyyyMMddHHmmss" for any other style.
    static std::string getTimeStamp(TIME_STAMP style);
    static std::string getTimeStamp(TIME_STAMP style, std::time_t when);

    // Where the time comes from (tests fix it).
    static std::time_t system_clock_now() { return std::time(nullptr); }
    static inline std::time_t (*clock)() = &system_clock_now;

    template <class D>
    static void describe(D& d) {
        d.field("_timeStampStyle", &ScreenShot::_timeStampStyle);
        d.field("_imageTitle", &ScreenShot::_imageTitle);
        d.field("_screenShotFolder", &ScreenShot::_screenShotFolder);
        d.field("_shotButtonActive", &ScreenShot::_shotButtonActive);
        d.op("Take_Shot", &ScreenShot::Take_Shot);
    }
};

namespace eng {
// Scene value: "MMDDHHMMSS" or "YYYYMMDDHHMMSS".
template <>
struct FieldCodec<ScreenShot::TIME_STAMP> {
    static std::string read(const Json& j, ScreenShot::TIME_STAMP& out, LoadContext& ctx);
};
}  // namespace eng
