#pragma once
// Brief confirmations of actions that change nothing else on screen: a rewind ("Rewound 10 s"),
// a screenshot ("Screenshot saved"), the Camera button with no craft to follow ("Launch a craft
// to follow it") and another planet chosen while the camera rides with a craft (the planet's
// name, and that Camera goes there). One notice at a time, in English or, on a Japanese system,
// in Japanese; it shows for a couple of real seconds (also while the game is paused) and then
// fades. The scene places it where no control is.
//
// The notice watches for most of these itself: the stage's rewind through the engine's stage
// history, the planet selection and the camera's view every frame. The Camera button's press
// is bound to Camera_Pressed in the scene, and a screenshot calls Show_In.

#include <cstdint>
#include <string>

#include "Scripts/Planet_Gravity_CS.h"
#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_Notice_CS : public eng::Component {
public:
    enum class Notice { Rewound, Screenshot, No_Craft, Planet };

    eng::Ref<eng::Text> noticeText;
    eng::Ref<eng::Image> noticeBackdrop;  // optional: the dark panel behind the text
    float Show_Seconds = 2.0f;            // real seconds at full strength
    float Fade_Seconds = 0.4f;            // then fading out

    // The texts; "{0}" stands for the seconds rewound or the planet's name.
    std::string rewoundText = "Rewound {0} s";
    std::string screenshotText = "Screenshot saved";
    std::string noCraftText = "Launch a craft to follow it";
    std::string planetText = "{0} selected: Camera to go there";
    std::string rewoundTextJp;
    std::string screenshotTextJp;
    std::string noCraftTextJp;
    std::string planetTextJp;
    eng::Font jpnFont = eng::Font::Japanese;
    float jpnScale = 0.85f;

    // Bound to the Camera button's press (finger or key): with no craft to follow, the camera
    // stays on the planet, and the notice says why.
    void Camera_Pressed();
    // Shows a notice on every notice component of the world (none: nothing happens). Shown
    // from the next frame on, so a screenshot does not show its own notice.
    static void Show_In(eng::World& world, Notice notice, const std::string& value = {});
    void Show(Notice notice, const std::string& value = {});

    // The text of a notice, its "{0}" replaced by the value.
    static std::string Compose(const std::string& format, const std::string& value);
    // Whole seconds, as a rewind's notice gives them ("10", "4").
    static std::string Whole_Seconds(double seconds);

    void start() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("noticeText", &UI_Notice_CS::noticeText);
        d.field("noticeBackdrop", &UI_Notice_CS::noticeBackdrop);
        d.field("Show_Seconds", &UI_Notice_CS::Show_Seconds);
        d.field("Fade_Seconds", &UI_Notice_CS::Fade_Seconds);
        d.field("rewoundText", &UI_Notice_CS::rewoundText);
        d.field("screenshotText", &UI_Notice_CS::screenshotText);
        d.field("noCraftText", &UI_Notice_CS::noCraftText);
        d.field("planetText", &UI_Notice_CS::planetText);
        d.field("rewoundTextJp", &UI_Notice_CS::rewoundTextJp);
        d.field("screenshotTextJp", &UI_Notice_CS::screenshotTextJp);
        d.field("noCraftTextJp", &UI_Notice_CS::noCraftTextJp);
        d.field("planetTextJp", &UI_Notice_CS::planetTextJp);
        d.field("jpnFont", &UI_Notice_CS::jpnFont);
        d.field("jpnScale", &UI_Notice_CS::jpnScale);
        d.op("Camera_Pressed", &UI_Notice_CS::Camera_Pressed);
    }

private:
    const std::string& format_of(Notice notice) const;
    // Shows a notice in this frame already (what the notice found out for itself).
    void show_now(Notice notice, const std::string& value = {});
    void watch_rewind();
    void watch_planet();
    void draw();

    bool japanese = false;
    std::string pendingText;
    bool pending = false;
    uint64_t pendingFrame = 0;               // the frame it was asked for in
    float remaining = 0.0f;                  // real seconds left, fade included
    eng::Ref<Planet_Gravity_CS> lastPlanet;  // the selection last seen
    eng::Vec4 textColour{1.0f};
    eng::Vec4 backdropColour{0.0f, 0.0f, 0.0f, 0.6f};
};
