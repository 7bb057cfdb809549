/*
 * Shows a hint on a stage until the player taps it or a satellite exists, then records the stage's
 * name in the preferences so later visits start with it hidden. The record is a JSON array of
 * scene names kept as one string. start picks language, font and wording; late_update then watches
 * for a dismissal, and Dismiss hides the hint before it saves. A process-wide counter lets a hint
 * restored by a rewind notice that it was already dismissed.
 */
#include "Scripts/UI_First_Visit_Hint_CS.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/UI_Switch_Language_CS.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/io/preferences.h"

namespace {

// Dismissals in this process, counted outside the stage's memory: a rewind puts a hint back
// as it was shown, and this tells it that the stage has been visited since.
long dismissals = 0;

// Parsing runs with exceptions off, so malformed text gives a discarded value; that and any
// non-array count as an empty list.
nlohmann::json stored_list(const std::string& stored) {
    nlohmann::json list = nlohmann::json::parse(stored, nullptr, false);
    if (list.is_discarded() || !list.is_array())
        return nlohmann::json::array();
    return list;
}

}  // namespace

bool UI_First_Visit_Hint_CS::Names_Stage(const std::string& stored, const std::string& stage) {
    for (const nlohmann::json& name : stored_list(stored))
        if (name.is_string() && name.get_ref<const std::string&>() == stage)
            return true;
    return false;
}

std::string UI_First_Visit_Hint_CS::With_Stage(const std::string& stored,
                                               const std::string& stage) {
    // A stored ["A"] with stage B becomes ["A","B"]; with stage A it keeps its one entry.
    // Unreadable text is replaced by a new list holding just this stage.
    nlohmann::json list = stored_list(stored);
    if (!Names_Stage(stored, stage))
        list.push_back(stage);
    return list.dump();
}

bool UI_First_Visit_Hint_CS::visited() const {
    const eng::Preferences* preferences = world().service<eng::Preferences>();
    // Without a preferences service no stage counts as visited, so the hint shows on each start.
    return preferences && Names_Stage(preferences->get_string(kVisitedKey), world().scene_name());
}

void UI_First_Visit_Hint_CS::start() {
    const eng::InputState& in = world().input();
    japanese = UI_Switch_Language_CS::Japanese_Wanted(in.system_language);
    if (eng::Text* text = hintText.get(); text && japanese) {
        text->font = jpnFont;
        const float size = static_cast<float>(text->fontSize) * jpnScale;
        // The range test comes before the cast, since converting NaN or a huge float to int is
        // undefined. Size 30 at scale 0.85 gives 25.5, cut to 25; a result out of range keeps the
        // old size.
        if (std::isfinite(size) && size >= 1.0f && size < 1000.0f)
            text->fontSize = static_cast<int>(size);
    }
    touchWording = in.touch_screen;
    choose_text();
    dismissalsSeen = dismissals;
    set_shown(!visited());
}

void UI_First_Visit_Hint_CS::choose_text() {
    eng::Text* text = hintText.get();
    if (!text)
        return;
    const std::string& en = touchWording ? touchText : desktopText;
    const std::string& jp = touchWording ? touchTextJp : desktopTextJp;
    // A missing Japanese wording falls back to the other text rather than leaving the hint blank.
    text->text = japanese && !jp.empty() ? jp : en;
}

void UI_First_Visit_Hint_CS::set_shown(bool on) {
    shown = on;
    if (eng::Text* text = hintText.get())
        text->set_enabled(on);
    if (eng::Image* backdrop = hintBackdrop.get())
        backdrop->set_enabled(on);
}

bool UI_First_Visit_Hint_CS::tapped() {
    const eng::RectTransform* rect = hintTransform.get();
    eng::UiRect r;
    // Without a screen rectangle no tap can count; a satellite still dismisses the hint.
    if (!rect || !rect->screen_rect(r))
        return false;
    const eng::InputState& in = world().input();
    // A tap: one finger alone that goes down on the hint and comes up there without moving
    // far. A drag or a pinch that starts on it is the view's, and leaves it shown.
    if (in.touch_count() != 1)
        tapFinger = -1;
    for (const eng::Touch& touch : in.touches()) {
        if (touch.phase == eng::TouchPhase::Began) {
            if (in.touch_count() == 1 && r.contains(touch.position)) {
                tapFinger = touch.fingerId;
                tapStart = touch.position;
            }
        } else if (touch.fingerId == tapFinger) {
            // The allowed drift is 3 % of the screen width: 30 pixels on a width of 1000.
            const float slop = 0.03f * static_cast<float>(std::max(in.screen_width, 1));
            if (glm::distance(touch.position, tapStart) > slop ||
                touch.phase == eng::TouchPhase::Canceled)
                tapFinger = -1;
            else if (touch.phase == eng::TouchPhase::Ended)
                return r.contains(touch.position);
        }
    }
    return false;
}

void UI_First_Visit_Hint_CS::late_update() {
    if (!shown)
        return;
    // Dismissed already in a run of this stage that a rewind has taken back.
    if (dismissalsSeen != dismissals) {
        dismissalsSeen = dismissals;
        // The counter covers all stages, so a difference alone proves nothing about this one; the
        // stored list decides.
        if (visited()) {
            set_shown(false);
            return;
        }
    }
    // The kind of input can change while the hint is up, and the wording follows it.
    if (world().input().touch_screen != touchWording) {
        touchWording = world().input().touch_screen;
        choose_text();
    }
    const Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    if ((registry && registry->satellite_count() > 0) || tapped())
        Dismiss();
}

void UI_First_Visit_Hint_CS::Dismiss() {
    set_shown(false);
    // Taking the new count marks this dismissal as seen. If a rewind restores dismissalsSeen to 0
    // while dismissals stays 1, late_update finds the mismatch and checks the list again.
    dismissalsSeen = ++dismissals;
    eng::Preferences* preferences = world().service<eng::Preferences>();
    // A stage already listed needs no second write.
    if (!preferences || visited())
        return;
    preferences->set_string(kVisitedKey,
                            With_Stage(preferences->get_string(kVisitedKey), world().scene_name()));
    std::string error;
    if (!preferences->save(error))
        eng::log("The visit to {} is not remembered: {}", world().scene_name(), error);
}
