#pragma once
// A short hint on a player's first visit to a stage: what to try (LAUNCH or the right mouse
// button, drag to turn, wheel or pinch to zoom, Camera, Path, Rewind), worded for a mouse or,
// on a touch screen, for taps and pinches, in English or Japanese. It goes at the first launch
// or at a tap on it, and the stage is then remembered as visited in the preferences store
// under a key of its own ("visited_stages": a JSON list of scene names), so the hint never
// shows there again. The option record is not touched.
//
// The hint takes no touch from the game: a tap on it goes on to wherever it would have gone
// (a tap turns no view; a drag or a pinch that starts on it turns or zooms the view and leaves
// the hint shown), and showing or hiding it enables or disables its graphics only, so a
// scripted run plays and dumps the same whether or not the stage was visited before.

#include <string>

#include "engine/core/component.h"
#include "engine/ui/widgets.h"

class UI_First_Visit_Hint_CS : public eng::Component {
public:
    eng::Ref<eng::Text> hintText;
    eng::Ref<eng::Image> hintBackdrop;
    eng::Ref<eng::RectTransform> hintTransform;  // where a tap dismisses it

    std::string desktopText;
    std::string touchText;
    std::string desktopTextJp;
    std::string touchTextJp;
    eng::Font jpnFont = eng::Font::Japanese;
    float jpnScale = 0.85f;

    static constexpr const char* kVisitedKey = "visited_stages";

    // Hides the hint and remembers the stage as visited.
    void Dismiss();
    bool Is_Shown() const { return shown; }

    // The stored list with `stage` added (a stored value that is not a list of names starts
    // a new list); and whether a stored list names `stage`.
    static std::string With_Stage(const std::string& stored, const std::string& stage);
    static bool Names_Stage(const std::string& stored, const std::string& stage);

    void start() override;
    void late_update() override;

    template <class D>
    static void describe(D& d) {
        d.field("hintText", &UI_First_Visit_Hint_CS::hintText);
        d.field("hintBackdrop", &UI_First_Visit_Hint_CS::hintBackdrop);
        d.field("hintTransform", &UI_First_Visit_Hint_CS::hintTransform);
        d.field("desktopText", &UI_First_Visit_Hint_CS::desktopText);
        d.field("touchText", &UI_First_Visit_Hint_CS::touchText);
        d.field("desktopTextJp", &UI_First_Visit_Hint_CS::desktopTextJp);
        d.field("touchTextJp", &UI_First_Visit_Hint_CS::touchTextJp);
        d.field("jpnFont", &UI_First_Visit_Hint_CS::jpnFont);
        d.field("jpnScale", &UI_First_Visit_Hint_CS::jpnScale);
        d.op("Dismiss", &UI_First_Visit_Hint_CS::Dismiss);
    }

private:
    bool visited() const;
    bool tapped();
    void choose_text();
    void set_shown(bool on);

    bool shown = false;
    bool japanese = false;
    bool touchWording = false;
    long dismissalsSeen = 0;
    int tapFinger = -1;  // the finger of a tap that began on the hint, while it may be one
    eng::Vec2 tapStart{0.0f};
};
