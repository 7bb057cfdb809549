#pragma once
// Press feedback of an on-screen game button: it shrinks to 90 % of its rest scale while held
// and grows back to it when let go, on real time (so it also moves while the game is paused),
// with a click on press. The rest scale is the one the button had when this started, or the
// one the tablet layout gave it after. On a desktop the key bound to the button's action
// presses the button as a finger would, action included.

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/io/codecs.h"

// The action a button stands for; it picks the key that mirrors the button.
// Scene value: the name ("Launch" ... "None").
enum class Button_Type : int32_t {
    Launch = 0,
    Camera = 1,
    Debris_Left = 2,
    Debris_Right = 3,
    Planet_Left = 4,
    Planet_Right = 5,
    None = 6,
};

class UI_Button_Pressing_Effect_CS : public eng::Component {
public:
    Button_Type buttonType = Button_Type::None;
    const eng::AudioClip* buttonSound = nullptr;  // played once on press; optional

    // Bound to the button's pointer down and up.
    void Button_Down();
    void Button_Up();
    // The mirrored key: its press presses the button (feedback, click and the button's own
    // pointer-down and click actions, once), its release lets the button go. Run every frame
    // while the button is shown.
    void Desktop_Input();

    // The key of General_Settings_CS that mirrors a button type; -1 for None.
    static int Key_Code(Button_Type type);

    // The scale is within this squared distance of its target: nothing moves.
    static constexpr float kSettledSqrDistance = 9.9999994e-11f;
    // Scale units per real second.
    static constexpr float kScaleSpeed = 5.0f;
    static constexpr float kPressedScale = 0.9f;

    void start() override;
    void update() override;
    void on_disable() override;

    const eng::Vec3& current_scale() const { return currentScale; }
    const eng::Vec3& target_scale() const { return targetScale; }

    template <class D>
    static void describe(D& d) {
        d.field("buttonType", &UI_Button_Pressing_Effect_CS::buttonType);
        d.field("buttonSound", &UI_Button_Pressing_Effect_CS::buttonSound);
        d.op("Button_Down", &UI_Button_Pressing_Effect_CS::Button_Down);
        d.op("Button_Up", &UI_Button_Pressing_Effect_CS::Button_Up);
    }

private:
    bool shown() const;
    void adopt_rest_scale();

    eng::Ref<eng::GameObject> buttonTransform;
    eng::Vec3 restScale{1.0f};
    eng::Vec3 currentScale{1.0f};
    eng::Vec3 targetScale{1.0f};
    eng::Ref<eng::AudioSource> thisAudioSource;
    bool keyPressing = false;  // the mirrored key holds the button
};

namespace eng {
template <>
struct FieldCodec<Button_Type> {
    static std::string read(const Json& j, Button_Type& out, LoadContext& ctx);
};
}  // namespace eng
