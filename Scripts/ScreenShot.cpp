/*
 * Both the shot key and the on-screen button end in Take_Shot(), which gives up during a replay or
 * without a data folder. Otherwise imageShooting() prepares the folder, builds the file name from
 * the time stamp and title, requests the capture and shows a notice. The codec at the end turns
 * the style's name in scene data into the enum.
 */
#include "Scripts/ScreenShot.h"

#include "Scripts/Rewind_Control_CS.h"
#include "Scripts/UI_Notice_CS.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/folders.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

void ScreenShot::update() {
    const eng::InputState& in = world().input();
    if (in.key_down(kToggleButtonKey))
        _shotButtonActive = !_shotButtonActive;
    if (in.key_down(kShotKey))
        Take_Shot();
}

void ScreenShot::late_update() {
    if (!_shotButtonActive)
        return;
    if (eng::immediate_button(world(), "Shot", kShotButtonRect))
        Take_Shot();
}

void ScreenShot::Take_Shot() {
    if (Rewind_Control_CS::Replaying(world()))
        return;  // taken when the player asked for it, not again while a rewind plays
    const std::string dataFolder = eng::data_folder();
    if (dataFolder.empty()) {
        eng::log("ScreenShot: there is no data folder (HOME is not set); the shot is skipped");
        return;
    }
    // The parts are joined without adding separators, so the slashes at both ends of
    // _screenShotFolder are what keep the path well formed.
    imageShooting(dataFolder + _screenShotFolder, _imageTitle);
}

void ScreenShot::imageShooting(const std::string& path, const std::string& title) {
    imagePathCheck(path);
    const std::string fileName = getTimeStamp(_timeStampStyle) + title + ".png";
    eng::request_screen_capture(world(), path + fileName);
    eng::log("Title: {}", fileName);
    eng::log("Directory: {}", path);
    UI_Notice_CS::Show_In(world(), UI_Notice_CS::Notice::Screenshot);
}

void ScreenShot::imagePathCheck(const std::string& path) {
    if (eng::folder_exists(path)) {
        eng::log("The path exists");
        return;
    }
    std::string error;
    const bool made = eng::make_folders(path, error);
    eng::log("CreateFolder: {}", path);
    if (!made)
        eng::log("ScreenShot: the folder could not be made: {}", error);
}

// Reads the time through the replaceable clock pointer; the other overload depends only on its
// arguments and the local time zone.
std::string ScreenShot::getTimeStamp(TIME_STAMP style) {
    return getTimeStamp(style, clock());
}

std::string ScreenShot::getTimeStamp(TIME_STAMP style, std::time_t when) {
    std::tm local{};
    // localtime_r fills the caller's own buffer instead of a shared one. It returns null when the
    // time cannot be represented; the stamp is then empty and the file name is just the title and
    // ".png".
    if (!localtime_r(&when, &local))
        return {};
    const char* format = style == TIME_STAMP::MMDDHHMMSS ? "%m%d%H%M%S" : "%Y%m%d%H%M%S";
    char text[32];
    // The longer style needs 14 characters and a terminator, well within the 32 bytes. strftime
    // returns the length without the terminator, which the string constructor takes as its size.
    const size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// An empty result means success. The match is exact, including case, and out is left untouched
// when an error text is returned.
std::string eng::FieldCodec<ScreenShot::TIME_STAMP>::read(const Json& j,
                                                          ScreenShot::TIME_STAMP& out,
                                                          LoadContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "MMDDHHMMSS") {
            out = ScreenShot::TIME_STAMP::MMDDHHMMSS;
            return {};
        }
        if (s == "YYYYMMDDHHMMSS") {
            out = ScreenShot::TIME_STAMP::YYYYMMDDHHMMSS;
            return {};
        }
    }
    // A wrong string is quoted in full in the message, while a value of another kind is reported
    // by its type name only.
    return "expected a time stamp style: \"MMDDHHMMSS\" or \"YYYYMMDDHHMMSS\", found " +
           (j.is_string() ? j.dump() : json_type_name(j));
}
