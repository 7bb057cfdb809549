#pragma once
// Retained UI widgets: components on scene objects below a Canvas.
//
// Units and axes: a root canvas covers the screen and is measured in canvas units, the
// screen scaled so that it matches the canvas's reference resolution (1280 x 720 by
// default, landscape); y runs up from the bottom-left, as touch positions do. Screen rects
// and touch positions are in pixels from the bottom-left.
//
// Layout (RectTransform): an element's rect is placed in its parent's rect by anchors (a
// fraction of the parent's size, min and max), a pivot (a fraction of its own size), an
// anchored position (from the anchor reference point to the pivot) and a size delta (added to
// the anchor box). The object's local scale (x, y) scales the element and its children
// about the pivot. An object without a RectTransform takes its parent's rect. While the screen
// is taller than it is wide, an element with a portrait layout is placed by that instead.
//
// Visibility: an element is drawn and hit when its object is active, its component enabled
// and every Canvas above it enabled. Drawing order is hierarchy order within a canvas, root
// canvases by ascending sort order; touches go to the topmost element.
//
// Events (see UiSystem): a finger that goes down on a control holds it until it goes up,
// even when it slides off; pointer up always reaches the held control; a click (Button,
// Toggle) needs the finger to go up over the same control. While pointer handlers run,
// current_pointer_id() gives the finger id of the event.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/io/registry.h"

namespace eng {

class Canvas;
class ContentLibrary;
class Graphic;
class ToggleGroup;
class UiSystem;

// Lists a field declared in a base class under the derived type T.
template <class T, class D, class V, class B>
void base_field(D& d, const char* name, V B::*member) {
    d.field(name, static_cast<V T::*>(member));
}

// An axis-aligned rectangle; min is the bottom-left corner.
struct UiRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// The two fonts: "sans" (DejaVu Sans) and "japanese" (IPA Gothic). Scene value: the name.
enum class Font { Sans, Japanese };

// Where a text sits in its rect. Scene value: "UpperLeft" ... "LowerRight".
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A picture from content/sprites/NAME.png, read once per content library. Scene value: NAME.
// The UI system that draws it makes its texture.
struct Sprite {
    std::string name;
    std::string path;
    int width = 0;
    int height = 0;
};
// The sprite of that name in the library's sprites folder, kept in the library's sprite cache
// (it lives as long as the library); none with an error text when the name leaves the folder
// or the file is no picture.
const Sprite* load_sprite(ContentLibrary& content, const std::string& name, std::string& error);

// Covers the screen (as a root canvas) or groups part of another canvas (nested). Disabling
// the component hides everything below it and stops its touches.
class Canvas : public Component {
public:
    int sortOrder = 0;
    Vec2 referenceResolution{1280.0f, 720.0f};
    // 0 matches the screen's width to the reference width, 1 the height; in between blends
    // the two logarithmically (0.5 keeps the area close).
    float matchWidthOrHeight = 0.5f;

    // Pixels per canvas unit for a screen of that size. Below the reference size the scale
    // stops shrinking at kMinScaleFactor, so that text and controls stay legible and touchable
    // in small windows; the canvas then spans fewer units than the reference, and elements
    // anchored to opposite edges come closer together.
    float scale_factor(int screenWidth, int screenHeight) const;
    // A quarter below the reference: text of 19 canvas units (the event log's) still draws at
    // 14 pixels, and a reference-sized button is still a comfortable target.
    static constexpr float kMinScaleFactor = 0.75f;
    // True when no Canvas sits above this one.
    bool is_root() const;

    // Join and leave the list of canvases of the world's UI system.
    void awake() override;
    void on_destroy() override;
    ~Canvas() override;

    template <class D>
    static void describe(D& d) {
        d.field("sortOrder", &Canvas::sortOrder);
        d.field("referenceResolution", &Canvas::referenceResolution);
        d.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    }

private:
    friend class UiSystem;
    UiSystem* ui_ = nullptr;  // the UI system that lists this canvas
};

// The five values that place an element in its parent's rect.
struct RectValues {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
};

// Where an element goes while the screen is taller than it is wide (a phone or a tablet held
// upright), for a layout made for the landscape reference that does not fit across a portrait
// screen. Scene value: an object with any of "anchorMin", "anchorMax", "pivot",
// "anchoredPosition" and "sizeDelta"; each value given stands in for the RectTransform's own
// in portrait, the others stay as they are.
struct PortraitLayout {
    enum Value { AnchorMin, AnchorMax, Pivot, AnchoredPosition, SizeDelta, kCount };
    Vec2 values[kCount]{};
    bool given[kCount]{};
    bool any() const;
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};
    // Used in portrait. What the game changes on the five values above while it runs (a button
    // moved up, a panel made shorter, a slider's fill) changes the portrait values by as much:
    // each counts from the value the element was created with.
    PortraitLayout portrait;

    // The values that place the element on a portrait or a landscape screen.
    RectValues laid_out(bool portraitScreen) const;
    // Notes the values the element was created with (after its scene fields are set).
    void awake() override;

    // The rect in screen pixels (from the bottom-left) as laid out for the current screen;
    // false when the object is not below a canvas.
    bool screen_rect(UiRect& out) const;
    // The rect in its own local units (the pivot at the origin).
    bool local_rect(UiRect& out) const;
    // Moves the element (through its anchored position) so that its pivot lands on a screen
    // point in pixels.
    void set_screen_position(Vec2 pixels);

    template <class D>
    static void describe(D& d) {
        d.field("anchorMin", &RectTransform::anchorMin);
        d.field("anchorMax", &RectTransform::anchorMax);
        d.field("pivot", &RectTransform::pivot);
        d.field("anchoredPosition", &RectTransform::anchoredPosition);
        d.field("sizeDelta", &RectTransform::sizeDelta);
        d.field("portrait", &RectTransform::portrait);
    }

private:
    RectValues created_;         // the five values at awake, against which run-time changes count
    bool createdNoted_ = false;  // before awake nothing has changed them
};

// Something drawn in a rect: an image or a text.
class Graphic : public Component {
public:
    Vec4 color{1.0f};
    // Whether touches stop at this graphic (and reach the control it belongs to). A graphic
    // whose drawn alpha is 0 lets touches through.
    bool raycastTarget = true;

    // The colour as drawn: color times the control's tint and the toggle's alpha.
    Vec4 drawn_color() const;

    // Set by the control that owns this graphic.
    Vec4 tint{1.0f};
    float toggleAlpha = 1.0f;
};

// What an image without a sprite draws in its rect. Scene value: "Rectangle", "Ring", "Arrow".
//  - Rectangle: the whole rect, flat.
//  - Ring: a circle's outline inside the rect, `outline` of the rect's smaller side thick.
//  - Arrow: a filled triangle inside the rect's circle, pointing `angle` degrees
//    anticlockwise from the screen's right (90: up).
enum class ImageShape { Rectangle, Ring, Arrow };

class Image : public Graphic {
public:
    const Sprite* sprite = nullptr;  // none: the shape, flat in the colour
    ImageShape shape = ImageShape::Rectangle;
    float outline = 0.15f;  // a ring's line, as a fraction of the rect's smaller side
    float angle = 0.0f;     // where an arrow points, degrees anticlockwise from the right

    template <class D>
    static void describe(D& d) {
        base_field<Image>(d, "color", &Image::color);
        base_field<Image>(d, "raycastTarget", &Image::raycastTarget);
        d.field("sprite", &Image::sprite);
        d.field("shape", &Image::shape);
        d.field("outline", &Image::outline);
        d.field("angle", &Image::angle);
    }
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels do not catch touches unless asked to

    std::string text;
    Font font = Font::Sans;
    int fontSize = 14;         // canvas units
    float lineSpacing = 1.0f;  // times the font's line height
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines at the rect's width

    // A line's height as drawn, in font sizes (before lineSpacing).
    static constexpr float kLineAdvance = 1.15f;
    // Height in canvas units of `lines` lines of this text as drawn: the font size for the
    // first, one advance for each more; 0 for none.
    float block_height(int lines) const;

    template <class D>
    static void describe(D& d) {
        d.field("text", &Text::text);
        d.field("font", &Text::font);
        d.field("fontSize", &Text::fontSize);
        d.field("lineSpacing", &Text::lineSpacing);
        base_field<Text>(d, "color", &Text::color);
        d.field("alignment", &Text::alignment);
        d.field("wrap", &Text::wrap);
        base_field<Text>(d, "raycastTarget", &Text::raycastTarget);
    }
};

// Base of the controls that can be interactable: buttons, toggles, sliders. The target
// graphic (by default the Graphic on the same object) is tinted while held or not
// interactable.
class Selectable : public Component {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;

    bool is_interactable() const { return interactable && is_active_and_enabled(); }
    // Fingers holding this control now.
    int held_count() const { return held_; }

    void start() override;
    void on_disable() override;

    // The UI system: a finger went down on (+1) or released (-1) this control.
    void hold(int change);
    // Recomputes the target graphic's tint.
    void refresh_tint();

private:
    int held_ = 0;
};

class Button : public Selectable {
public:
    EventBindings onClick;

    // Runs the click bindings if the button is interactable.
    void click();

    template <class D>
    static void describe(D& d) {
        base_field<Button>(d, "interactable", &Button::interactable);
        base_field<Button>(d, "targetGraphic", &Button::targetGraphic);
        d.field("onClick", &Button::onClick);
    }
};

// On or off; in a group exactly one toggle of the group is on (unless the group allows all
// off). onValueChanged runs on every change of isOn, with the toggle as the widget.
class Toggle : public Selectable {
public:
    bool isOn = true;  // read freely; change with set_is_on
    Ref<ToggleGroup> group;
    Ref<Graphic> graphic;  // the check mark: shown while on
    EventBindings onValueChanged;

    bool is_on() const { return isOn; }
    void set_is_on(bool on);
    void set_is_on_without_notify(bool on);
    // A click: flips isOn unless that would leave its group with none on.
    void click();

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        base_field<Toggle>(d, "interactable", &Toggle::interactable);
        base_field<Toggle>(d, "targetGraphic", &Toggle::targetGraphic);
        d.field("isOn", &Toggle::isOn);
        d.field("group", &Toggle::group);
        d.field("graphic", &Toggle::graphic);
        d.field("onValueChanged", &Toggle::onValueChanged);
    }

private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    void show_graphic();
    ToggleGroup* joined_ = nullptr;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool any_toggles_on() const;
    // The active toggles of the group, in the order they joined it.
    const std::vector<Toggle*>& toggles() const { return toggles_; }
    // Turns every other toggle of the group off (with their change events).
    void notify_toggle_on(Toggle& toggle, bool notify = true);
    // With switching off not allowed: if none is on, the first is switched on; if several
    // are, all but the first are switched off.
    void ensure_valid_state();

    void start() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        d.field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    }

private:
    friend class Toggle;
    void join(Toggle& toggle);
    void leave(Toggle& toggle);
    std::vector<Toggle*> toggles_;
};

// A value between minValue and maxValue set by dragging along the slider (left to right).
// The fill rect's right anchor and the handle's anchors follow the value.
class Slider : public Selectable {
public:
    float value = 0.0f;  // read freely; change with set_value
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    EventBindings onValueChanged;  // with the slider as the widget

    float normalized_value() const;
    // Clamps to [minValue, maxValue] (rounds with wholeNumbers) and runs onValueChanged if the
    // value changed. A non-finite value is refused.
    void set_value(float v);
    void set_value_without_notify(float v);
    // Sets the value from a screen point along the slider's track.
    void set_from_screen(Vec2 pixels);
    // Puts the fill and the handle where the value says.
    void update_visuals();

    void start() override;

    template <class D>
    static void describe(D& d) {
        base_field<Slider>(d, "interactable", &Slider::interactable);
        base_field<Slider>(d, "targetGraphic", &Slider::targetGraphic);
        d.field("value", &Slider::value);
        d.field("minValue", &Slider::minValue);
        d.field("maxValue", &Slider::maxValue);
        d.field("wholeNumbers", &Slider::wholeNumbers);
        d.field("fillRect", &Slider::fillRect);
        d.field("handleRect", &Slider::handleRect);
        d.field("onValueChanged", &Slider::onValueChanged);
    }

private:
    float clamp_value(float v) const;
    void set(float v, bool notify);
};

// Pointer-down and pointer-up bindings of a control. A handler reads the finger id with
// current_pointer_id() (or pointer_id() of this component, when bound with the widget).
class PointerEvents : public Component {
public:
    EventBindings onPointerDown;
    EventBindings onPointerUp;

    // Finger id of the event being delivered (or last delivered); -1 before any.
    int pointer_id() const { return pointerId_; }

    // Called by the UI system.
    void pointer_down(int fingerId);
    void pointer_up(int fingerId);

    template <class D>
    static void describe(D& d) {
        d.field("onPointerDown", &PointerEvents::onPointerDown);
        d.field("onPointerUp", &PointerEvents::onPointerUp);
    }

private:
    int pointerId_ = -1;
};

// Finger id of the pointer event whose handlers are running; -1 outside them.
int current_pointer_id();
// Publishes a finger id to current_pointer_id() while it lives (the UI system uses it).
class PointerIdScope {
public:
    explicit PointerIdScope(int fingerId);
    ~PointerIdScope();
    PointerIdScope(const PointerIdScope&) = delete;
    PointerIdScope& operator=(const PointerIdScope&) = delete;

private:
    int previous_;
};

// Laid-out geometry of an object below a canvas: screen = offset + scale * local.
struct UiPlacement {
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};
    UiRect local;  // the object's rect in its own units
    UiRect screen() const;
    Canvas* canvas = nullptr;  // the root canvas
    bool visible = true;       // every canvas on the way is enabled and the objects active
    bool portrait = false;     // the root canvas is taller than it is wide
};
// Lays out an object for the world's current screen size; false when it has no canvas above.
bool ui_placement(const GameObject& object, UiPlacement& out);
// The two steps of it: a root canvas covering the screen, and a child placed in its parent's
// placement (`out` holds the parent's on entry).
void ui_root_placement(const Canvas& canvas, UiPlacement& out);
void ui_child_placement(const GameObject& child, UiPlacement& out);
// The same with the child's first live Canvas and RectTransform (none: null) already known.
void ui_child_placement(const GameObject& child, const Canvas* canvas, const RectTransform* rect,
                        UiPlacement& out);

// The screen centre (pixels, origin bottom-left) of the first active object of that name, in
// hierarchy order, that is laid out on an enabled canvas. False when there is none.
bool ui_screen_center(World& world, const std::string& name, Vec2& centre);
// The same object's whole box on the screen (pixels, origin bottom-left).
bool ui_screen_rect(World& world, const std::string& name, UiRect& rect);

// Scene-file values of the UI's own field types.
template <>
struct FieldCodec<Font> {
    static std::string read(const Json& j, Font& out, LoadContext& ctx);
};
template <>
struct FieldCodec<TextAnchor> {
    static std::string read(const Json& j, TextAnchor& out, LoadContext& ctx);
};
template <>
struct FieldCodec<ImageShape> {
    static std::string read(const Json& j, ImageShape& out, LoadContext& ctx);
};
template <>
struct FieldCodec<PortraitLayout> {
    static std::string read(const Json& j, PortraitLayout& out, LoadContext& ctx);
};
template <>
struct FieldCodec<const Sprite*> {
    static std::string read(const Json& j, const Sprite*& out, LoadContext& ctx);
};

}  // namespace eng
