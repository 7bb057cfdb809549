#include "Scripts/UI_Button_Pressing_Effect_CS.h"

#include <array>
#include <utility>

#include "Scripts/General_Settings_CS.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace {

// The pointer id of a key press: no finger has it, so no touch listener keeps a real finger
// out of the free touches because of a key.
constexpr int kKeyPointerId = -1;

const std::array<std::pair<const char*, Button_Type>, 7> kTypeNames = {{
    {"Launch", Button_Type::Launch},
    {"Camera", Button_Type::Camera},
    {"Debris_Left", Button_Type::Debris_Left},
    {"Debris_Right", Button_Type::Debris_Right},
    {"Planet_Left", Button_Type::Planet_Left},
    {"Planet_Right", Button_Type::Planet_Right},
    {"None", Button_Type::None},
}};

}  // namespace

std::string eng::FieldCodec<Button_Type>::read(const Json& j, Button_Type& out, LoadContext&) {
    if (!j.is_string())
        return "expected a button type, found " + json_type_name(j);
    const std::string name = j.get<std::string>();
    for (const auto& [n, type] : kTypeNames) {
        if (name == n) {
            out = type;
            return {};
        }
    }
    return "unknown button type '" + name +
           "' (Launch, Camera, Debris_Left, Debris_Right, Planet_Left, Planet_Right or None)";
}

int UI_Button_Pressing_Effect_CS::Key_Code(Button_Type type) {
    switch (type) {
        case Button_Type::Launch:
            return General_Settings_CS::launchKeyCode;
        case Button_Type::Camera:
            return General_Settings_CS::cameraKeyCode;
        case Button_Type::Debris_Left:
            return General_Settings_CS::switchDebrisMinusKeyCode;
        case Button_Type::Debris_Right:
            return General_Settings_CS::switchDebrisPlusKeyCode;
        case Button_Type::Planet_Left:
            // Q; the screenshot button's show/hide key is Q too.
            return General_Settings_CS::switchPlanetMinusKeyCode;
        case Button_Type::Planet_Right:
            return General_Settings_CS::switchPlanetPlusKeyCode;
        case Button_Type::None:
            break;
    }
    return -1;
}

void UI_Button_Pressing_Effect_CS::start() {
    buttonTransform = &game_object();
    restScale = game_object().local_scale();
    currentScale = restScale;
    targetScale = currentScale;
    thisAudioSource = game_object().get_component<eng::AudioSource>();
}

void UI_Button_Pressing_Effect_CS::adopt_rest_scale() {
    // A button at rest whose scale someone else set since (the tablet layout, which adjusts
    // the button after this component has started) rests at that scale from now on.
    eng::GameObject* button = buttonTransform.get();
    if (!button || targetScale != restScale || currentScale != restScale)
        return;
    if (button->local_scale() != currentScale)
        restScale = currentScale = targetScale = button->local_scale();
}

void UI_Button_Pressing_Effect_CS::Button_Down() {
    adopt_rest_scale();
    targetScale = restScale * kPressedScale;
    eng::AudioSource* source = thisAudioSource.get();
    if (source && buttonSound)
        source->play_one_shot(buttonSound);
}

void UI_Button_Pressing_Effect_CS::Button_Up() {
    adopt_rest_scale();
    targetScale = restScale;
}

void UI_Button_Pressing_Effect_CS::update() {
    Desktop_Input();
    const eng::Vec3 gap = targetScale - currentScale;
    const float sqrDistance = glm::dot(gap, gap);
    if (sqrDistance < kSettledSqrDistance)
        return;
    const float maxStep = kScaleSpeed * world().time().unscaled_delta();
    const float distance = std::sqrt(sqrDistance);
    currentScale = distance <= maxStep ? targetScale : currentScale + gap * (maxStep / distance);
    if (eng::GameObject* button = buttonTransform.get())
        button->set_local_scale(currentScale);
}

void UI_Button_Pressing_Effect_CS::on_disable() {
    Button_Up();
    keyPressing = false;
}

bool UI_Button_Pressing_Effect_CS::shown() const {
    eng::UiPlacement placement;
    if (!eng::ui_placement(game_object(), placement) || !placement.visible)
        return false;
    const auto* selectable = game_object().get_component<eng::Selectable>();
    return !selectable || selectable->is_interactable();
}

void UI_Button_Pressing_Effect_CS::Desktop_Input() {
    const int key = Key_Code(buttonType);
    if (key < 0)
        return;
    const eng::InputState& input = world().input();
    auto* pointer = game_object().get_component<eng::PointerEvents>();
    if (input.key_down(key) && !keyPressing && shown()) {
        // As a finger on the button: its pointer-down bindings (the feedback, the camera and
        // planet flags), then its click (launch, satellite switch), each once.
        keyPressing = true;
        if (pointer)
            pointer->pointer_down(kKeyPointerId);
        else
            Button_Down();
        if (auto* button = game_object().get_component<eng::Button>())
            button->click();
    }
    if (input.key_up(key) && keyPressing) {
        keyPressing = false;
        if (pointer)
            pointer->pointer_up(kKeyPointerId);
        else
            Button_Up();
    }
}
