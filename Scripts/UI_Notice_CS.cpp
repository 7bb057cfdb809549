/*
 * Shows one short message at a time and fades it out. Show only stores the composed text and the
 * frame number; late_update puts it on screen once the frame differs, counts the time down and
 * lets draw set the opacity. The two watchers run first in late_update, so what they find out is
 * shown in the same frame. A later request replaces one still waiting, and a new message restarts
 * the countdown.
 */
#include "Scripts/UI_Notice_CS.h"

#include <algorithm>
#include <cmath>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/UI_Switch_Language_CS.h"
#include "engine/core/world.h"
#include "engine/runtime/stage_history.h"

namespace {

// A rewind asked for in a frame, carried across the replay that puts the stage back: the
// stage's memory, this component's included, goes back with the replay; this does not.
struct Rewind_Watch {
    // Null while no rewind is awaited.
    const eng::StageHistory* history = nullptr;
    double from = 0.0;  // the stage's time when it was asked for
};
Rewind_Watch rewindWatch;

// An entry counts only while both its id component and its body still exist.
bool any_satellite() {
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    if (!registry)
        return false;
    for (const eng::Ref<Debris_ID_CS>& ref : registry->satellites())
        if (const Debris_ID_CS* id = ref.get(); id && id->Body_Transform.get())
            return true;
    return false;
}

}  // namespace

// Only the first marker is replaced; a format without one comes back unchanged.
std::string UI_Notice_CS::Compose(const std::string& format, const std::string& value) {
    std::string out = format;
    const std::string marker = "{0}";
    if (const size_t at = out.find(marker); at != std::string::npos)
        out.replace(at, marker.size(), value);
    return out;
}

// Rounds to the nearest second, so 9.6 gives "10". Negative or non-finite input gives "0", and the
// cap keeps the conversion to an integer in range.
std::string UI_Notice_CS::Whole_Seconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    return std::to_string(static_cast<long long>(std::llround(std::min(seconds, 1e9))));
}

void UI_Notice_CS::start() {
    japanese = UI_Switch_Language_CS::Japanese_Wanted(world().input().system_language);
    if (eng::Text* text = noticeText.get()) {
        textColour = text->color;
        if (japanese) {
            text->font = jpnFont;
            // The scaled size is cut to a whole number, so 20 at 0.85 gives 17. The range test
            // comes before the cast, and a size outside it leaves the font size as it was.
            const float size = static_cast<float>(text->fontSize) * jpnScale;
            if (std::isfinite(size) && size >= 1.0f && size < 1000.0f)
                text->fontSize = static_cast<int>(size);
        }
    }
    if (const eng::Image* backdrop = noticeBackdrop.get())
        backdropColour = backdrop->color;
    // Taking the current selection as already seen keeps the stage's opening planet from being
    // announced.
    lastPlanet = Planet_Manager_CS::Selected_Planet_Script;
    draw();
}

// An empty Japanese text falls back to the English one.
const std::string& UI_Notice_CS::format_of(Notice notice) const {
    auto pick = [&](const std::string& en, const std::string& jp) -> const std::string& {
        return japanese && !jp.empty() ? jp : en;
    };
    switch (notice) {
        case Notice::Rewound:
            return pick(rewoundText, rewoundTextJp);
        case Notice::Screenshot:
            return pick(screenshotText, screenshotTextJp);
        case Notice::No_Craft:
            return pick(noCraftText, noCraftTextJp);
        case Notice::Planet:
            break;
    }
    return pick(planetText, planetTextJp);
}

void UI_Notice_CS::Show(Notice notice, const std::string& value) {
    pendingText = Compose(format_of(notice), value);
    pending = true;
    pendingFrame = world().time().frame_count();
}

void UI_Notice_CS::show_now(Notice notice, const std::string& value) {
    Show(notice, value);
    // late_update waits for a frame other than pendingFrame, so the next frame's number lets the
    // message through at once. This works only when called before that test.
    pendingFrame = world().time().frame_count() + 1;  // any frame but this one
}

void UI_Notice_CS::Show_In(eng::World& world, Notice notice, const std::string& value) {
    for (UI_Notice_CS* n : world.find_components<UI_Notice_CS>())
        n->Show(notice, value);
}

void UI_Notice_CS::Camera_Pressed() {
    if (Game_Controller_CS::Is_Paused)
        return;
    // In planet view with nothing to follow, the camera stays where it is.
    const Camera_Pivot_CS* pivot = Camera_Pivot_CS::Instance.get();
    if (pivot && pivot->Current_Type == 1 && !any_satellite())
        Show(Notice::No_Craft);
}

// Runs in two steps: it notes the stage time while a replay is requested, and reports once the
// replay is over. Asked for at 30 s and put back to 20 s, the notice says 10.
void UI_Notice_CS::watch_rewind() {
    const eng::StageHistory* history = world().service<eng::StageHistory>();
    if (!history || history->replaying())
        return;  // frames played again are not the player's
    const double now = static_cast<double>(world().time().time());
    if (history->replay_requested()) {
        rewindWatch = {history, now};
        return;
    }
    if (rewindWatch.history != history)
        return;
    // Cleared so that one rewind gives one notice.
    rewindWatch.history = nullptr;
    show_now(Notice::Rewound, Whole_Seconds(rewindWatch.from - now));
}

void UI_Notice_CS::watch_planet() {
    Planet_Gravity_CS* planet = Planet_Manager_CS::Selected_Planet_Script.get();
    if (planet == lastPlanet.get())
        return;
    // Updated even when no notice follows, so a later change of view does not announce an old
    // choice.
    lastPlanet = planet;
    // In planet view the camera glides there, which says it already.
    const Camera_Pivot_CS* pivot = Camera_Pivot_CS::Instance.get();
    if (planet && pivot && pivot->Current_Type == 0)
        show_now(Notice::Planet, planet->Name);
}

void UI_Notice_CS::late_update() {
    watch_rewind();
    watch_planet();
    if (pending && world().time().frame_count() != pendingFrame) {
        pending = false;
        if (eng::Text* text = noticeText.get())
            text->text = pendingText;
        // Defaults give 2.0 + 0.4 = 2.4 s. Negative settings count as 0, and an infinite sum
        // becomes 0 so that a notice cannot stay for good.
        remaining = std::max(0.0f, Show_Seconds) + std::max(0.0f, Fade_Seconds);
        if (!std::isfinite(remaining))
            remaining = 0.0f;
    } else if (remaining > 0.0f) {
        // Unscaled time keeps the countdown independent of the game's time scale.
        remaining = std::max(0.0f, remaining - world().time().unscaled_delta());
    }
    draw();
}

void UI_Notice_CS::draw() {
    const float fade = std::isfinite(Fade_Seconds) ? Fade_Seconds : 0.0f;
    // With a fade of 0.4 s, 2.4 s left clamps to full strength and 0.1 s left gives 0.25. Without
    // a fade the notice stays at full strength until its time is up.
    const float strength = remaining <= 0.0f ? 0.0f
                           : fade > 0.0f     ? std::clamp(remaining / fade, 0.0f, 1.0f)
                                             : 1.0f;
    if (eng::Text* text = noticeText.get()) {
        if (strength <= 0.0f)
            text->text.clear();
        // Starts from the stored colour each time; scaling the current one would compound the fade
        // from frame to frame.
        text->color = textColour;
        text->color.w *= strength;
    }
    if (eng::Image* backdrop = noticeBackdrop.get()) {
        backdrop->set_enabled(strength > 0.0f);
        backdrop->color = backdropColour;
        backdrop->color.w *= strength;
    }
}
