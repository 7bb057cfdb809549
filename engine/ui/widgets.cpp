/*
 * Places UI elements on the screen and runs the behaviour of the controls built on them. A
 * placement starts at the root canvas, which turns the screen size into an offset and a scale, and
 * is carried down child by child to the object asked for; slider drags, moves to a screen point
 * and lookups by name all use that result. A control changes its value first, then the graphics or
 * rects it refers to, and runs its own bindings last. Toggles and groups hold raw pointers to each
 * other, so both sides must change together. The rest loads sprites, reads scene values and
 * registers the components.
 */
#include "engine/ui/widgets.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/ui/ui_registry.h"
#include "engine/ui/ui_system.h"

namespace eng {

// ---- canvases ----

namespace {
// One variable for the whole process, shared by every world in it.
int g_currentPointerId = -1;

// A disabled Canvas still counts: canvases below it stay nested, and the placement code clears the
// visible flag for everything under it.
Canvas* canvas_on(const GameObject& o) {
    for (const auto& c : o.components())
        if (c->alive())
            if (auto* canvas = dynamic_cast<Canvas*>(c.get()))
                return canvas;
    return nullptr;
}
}  // namespace

int current_pointer_id() {
    return g_currentPointerId;
}

// Keeps the id it replaces, so a handler that sets off another pointer event reads its own id
// again afterwards. Scopes must end in the reverse order of their making.
PointerIdScope::PointerIdScope(int fingerId) : previous_(g_currentPointerId) {
    g_currentPointerId = fingerId;
}
PointerIdScope::~PointerIdScope() {
    g_currentPointerId = previous_;
}

// Blends the two size ratios as logarithms, so doubling one side and halving the other cancel out
// at 0.5. With the default reference, 2560 x 720 gives logs 1 and 0, blended to 0.5, so a scale of
// about 1.41. 640 x 360 would give 0.5 and is raised to 0.75.
float Canvas::scale_factor(int screenWidth, int screenHeight) const {
    // A zero, negative or NaN reference falls back to the default size, and the screen counts as
    // at least one pixel, so the logarithms below get positive ratios.
    const float rw = referenceResolution.x > 0.0f ? referenceResolution.x : 1280.0f;
    const float rh = referenceResolution.y > 0.0f ? referenceResolution.y : 720.0f;
    const float w = static_cast<float>(std::max(screenWidth, 1));
    const float h = static_cast<float>(std::max(screenHeight, 1));
    float match =
        std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    const float logWidth = std::log2(w / rw);
    const float logHeight = std::log2(h / rh);
    return std::max(std::exp2(logWidth + (logHeight - logWidth) * match), kMinScaleFactor);
}

// Looks only at the objects above, through to the top of the hierarchy, since plain objects may
// lie between two canvases.
bool Canvas::is_root() const {
    for (const GameObject* o = game_object().parent(); o; o = o->parent())
        if (canvas_on(*o))
            return false;
    return true;
}

void Canvas::awake() {
    // A canvas that a UI system already lists does not join again.
    if (!ui_)
        if (UiSystem* ui = world().service<UiSystem>())
            ui->add_canvas(*this);
}

void Canvas::on_destroy() {
    if (ui_)
        ui_->remove_canvas(*this);
}

// The UI system lists canvases by raw pointer, so one that is freed while still listed has to
// leave here.
Canvas::~Canvas() {
    if (ui_)
        ui_->remove_canvas(*this);
}

// ---- layout ----

UiRect UiPlacement::screen() const {
    // A negative scale swaps the corners, so they are sorted again: offset 100, scale -1 and local
    // -20 to 50 give 120 and 50, returned as 50 to 120.
    const Vec2 a = offset + scale * local.min;
    const Vec2 b = offset + scale * local.max;
    return {glm::min(a, b), glm::max(a, b)};
}

namespace {
RectTransform* rect_of(const GameObject& o) {
    return o.get_component<RectTransform>();
}

// Climbs by recursion to the root canvas and fills the placement on the way back down, so each
// step finds its parent's placement in `out`. On false nothing was placed, because the climb ended
// without a root canvas.
bool place(const GameObject& o, UiPlacement& out) {
    Canvas* canvas = canvas_on(o);
    if (canvas && canvas->is_root()) {
        ui_root_placement(*canvas, out);
        return true;
    }
    const GameObject* parent = o.parent();
    if (!parent || !place(*parent, out))
        return false;
    ui_child_placement(o, out);
    return true;
}
}  // namespace

void ui_root_placement(const Canvas& canvas, UiPlacement& out) {
    const GameObject& o = canvas.game_object();
    const InputState& in = o.world().input();
    const float s = canvas.scale_factor(in.screen_width, in.screen_height);
    out.offset = Vec2(0.0f);
    out.scale = Vec2(s);
    // The canvas size in units is the screen divided by the scale: 1920 x 1080 at scale 1.5 gives
    // 1280 x 720.
    out.local = {
        Vec2(0.0f),
        Vec2(static_cast<float>(in.screen_width), static_cast<float>(in.screen_height)) / s};
    out.canvas = const_cast<Canvas*>(&canvas);
    // The root looks at the whole hierarchy above it; the children then need only their own active
    // flag, as the result is passed down.
    out.visible = canvas.enabled() && o.active_in_hierarchy();
    out.portrait = in.screen_height > in.screen_width;
}

void ui_child_placement(const GameObject& o, UiPlacement& out) {
    ui_child_placement(o, canvas_on(o), rect_of(o), out);
}

// Turns the parent's placement into the child's. In a 1280 x 720 parent at scale 1.5 and offset 0,
// a centred 100 x 100 element has its pivot at (640, 360), so its offset is (960, 540), its local
// rect runs from -50 to 50, and on screen it covers 885 to 1035 across.
void ui_child_placement(const GameObject& o, const Canvas* canvas, const RectTransform* rt,
                        UiPlacement& out) {
    // The flag is only ever cleared here, so a hidden ancestor keeps everything below it hidden.
    if (canvas && !canvas->enabled())
        out.visible = false;
    if (!o.active_self())
        out.visible = false;
    if (!rt)
        return;  // takes the parent's rect
    const RectValues v = rt->laid_out(out.portrait);
    // A reference into `out`, so the parent's rect must be fully used before out.local is
    // overwritten at the end.
    const UiRect& p = out.local;
    const Vec2 psize = p.size();
    const Vec2 boxMin = p.min + v.anchorMin * psize;
    const Vec2 boxMax = p.min + v.anchorMax * psize;
    // With the anchors apart, sizeDelta is added to the stretched size: anchors 0 and 1 in a
    // parent 400 wide with a delta of -20 give 380.
    const Vec2 size = (v.anchorMax - v.anchorMin) * psize + v.sizeDelta;
    const Vec2 pivotPos = boxMin + (boxMax - boxMin) * v.pivot + v.anchoredPosition;
    const Vec3& ls = o.local_scale();
    // The offset uses the parent's scale, before the object's own is multiplied in; the other
    // order would make an element's own scale move its pivot.
    out.offset = out.offset + out.scale * pivotPos;
    out.scale = out.scale * Vec2(ls.x, ls.y);
    // The local origin becomes the pivot, which is why the object's scale grows it about that
    // point.
    out.local = {-v.pivot * size, (Vec2(1.0f) - v.pivot) * size};
}

bool PortraitLayout::any() const {
    for (bool g : given)
        if (g)
            return true;
    return false;
}

void RectTransform::awake() {
    created_ = {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta};
    createdNoted_ = true;
}

// Portrait values move with run-time changes. If sizeDelta.x was 100 at awake, is 130 now and has
// a portrait value of 60, the result is 60 + (130 - 100) = 90. Values not given in portrait keep
// their current state.
RectValues RectTransform::laid_out(bool portraitScreen) const {
    RectValues v{anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta};
    if (!portraitScreen || !portrait.any())
        return v;
    // Both arrays must follow the order of PortraitLayout::Value, as one index picks from them and
    // from the portrait values.
    Vec2* now[PortraitLayout::kCount] = {&v.anchorMin, &v.anchorMax, &v.pivot, &v.anchoredPosition,
                                         &v.sizeDelta};
    const Vec2 created[PortraitLayout::kCount] = {created_.anchorMin, created_.anchorMax,
                                                  created_.pivot, created_.anchoredPosition,
                                                  created_.sizeDelta};
    for (int i = 0; i < PortraitLayout::kCount; ++i)
        if (portrait.given[i])
            *now[i] = portrait.values[i] + (createdNoted_ ? *now[i] - created[i] : Vec2(0.0f));
    return v;
}

// Starts from a fresh placement, so nothing left in `out` by an earlier call affects the result.
bool ui_placement(const GameObject& object, UiPlacement& out) {
    out = UiPlacement{};
    return place(object, out);
}

bool RectTransform::screen_rect(UiRect& out) const {
    UiPlacement p;
    if (!ui_placement(game_object(), p))
        return false;
    out = p.screen();
    return true;
}

bool RectTransform::local_rect(UiRect& out) const {
    UiPlacement p;
    if (!ui_placement(game_object(), p))
        return false;
    out = p.local;
    return true;
}

void RectTransform::set_screen_position(Vec2 pixels) {
    // A NaN or infinity added to anchoredPosition would stay there and spoil each later layout.
    if (!std::isfinite(pixels.x) || !std::isfinite(pixels.y))
        return;
    UiPlacement p;
    if (!ui_placement(game_object(), p))
        return;
    // The pivot sits at p.offset; the parent's scale maps anchored units to pixels.
    UiPlacement parent;
    Vec2 parentScale(1.0f);
    if (game_object().parent() && ui_placement(*game_object().parent(), parent))
        parentScale = parent.scale;
    // A parent scaled to nothing has no anchored position that reaches the point, and the division
    // below would not be finite.
    if (parentScale.x == 0.0f || parentScale.y == 0.0f)
        return;
    // Adds a difference instead of setting a position, so anchors and pivot need no undoing: 30
    // pixels to the right under a parent scale of 1.5 adds 20 units.
    anchoredPosition += (pixels - p.offset) / parentScale;
}

bool ui_screen_center(World& world, const std::string& name, Vec2& centre) {
    UiRect rect;
    if (!ui_screen_rect(world, name, rect))
        return false;
    centre = rect.center();
    return true;
}

// Walks the hierarchy depth first with its own stack. Roots and children are pushed in reverse so
// that the first is popped first, which gives hierarchy order. `rect` is left alone when nothing
// is found.
bool ui_screen_rect(World& world, const std::string& name, UiRect& rect) {
    std::vector<const GameObject*> stack;
    for (auto it = world.roots().rbegin(); it != world.roots().rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        // Skipping an inactive object skips its children too, as they are never pushed.
        if (!o->alive() || !o->active_in_hierarchy())
            continue;
        if (o->name() == name) {
            UiPlacement p;
            // A match that is off any canvas or hidden does not end the search; a later object of
            // the same name can still be found.
            if (ui_placement(*o, p) && p.visible) {
                rect = p.screen();
                return true;
            }
        }
        const auto& kids = o->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(*it);
    }
    return false;
}

// ---- graphics ----

Vec4 Graphic::drawn_color() const {
    Vec4 c = color * tint;
    c.w *= toggleAlpha;
    return c;
}

// Three lines at font size 20 and spacing 1 take 20 + 2 * 20 * 1.15 = 66 units. Negative spacing
// counts as 0 and a non-finite one as 1.
float Text::block_height(int lines) const {
    if (lines <= 0)
        return 0.0f;
    const float spacing = std::isfinite(lineSpacing) ? std::max(lineSpacing, 0.0f) : 1.0f;
    const float size = static_cast<float>(fontSize);
    return size + static_cast<float>(lines - 1) * size * kLineAdvance * spacing;
}

// ---- selectables ----

void Selectable::start() {
    if (!targetGraphic)
        targetGraphic.reset(game_object().get_component<Graphic>());
    refresh_tint();
}

void Selectable::on_disable() {
    // Forgets the fingers at once. A release that still arrives later is harmless, because hold()
    // does not go below zero.
    held_ = 0;
    refresh_tint();
}

// A count and not a flag: with two fingers on the control, lifting one leaves it drawn pressed.
void Selectable::hold(int change) {
    held_ = std::max(0, held_ + change);
    refresh_tint();
}

// The first matching state wins: switched off, then not interactable, then held. Only the tint is
// written, so the graphic's own colour survives and returns when the tint is white again.
void Selectable::refresh_tint() {
    Graphic* g = targetGraphic.get();
    if (!g)
        return;
    if (!is_active_and_enabled())
        g->tint = Vec4(1.0f);  // a switched-off control shows plainly
    else if (!interactable)
        g->tint = Vec4(0.78f, 0.78f, 0.78f, 0.5f);
    else if (held_ > 0)
        g->tint = Vec4(0.78f, 0.78f, 0.78f, 1.0f);
    else
        g->tint = Vec4(1.0f);
}

void Button::click() {
    if (!is_interactable())
        return;
    invoke_all(onClick, this);
}

// ---- toggles ----

void Toggle::awake() {
    // Makes the check mark agree with the isOn value the toggle starts with, without running
    // onValueChanged.
    show_graphic();
}

void Toggle::on_enable() {
    if (ToggleGroup* g = group.get())
        g->join(*this);
    show_graphic();
}

void Toggle::on_disable() {
    Selectable::on_disable();
    // Leaves the group it actually joined, since the public `group` field may have been changed
    // since then.
    if (joined_)
        joined_->leave(*this);
}

void Toggle::on_destroy() {
    if (joined_)
        joined_->leave(*this);
}

void Toggle::set_is_on(bool on) {
    set(on, true);
}
void Toggle::set_is_on_without_notify(bool on) {
    set(on, false);
}

// Switching B on while A is on turns A off and runs A's event, then runs B's event. The group's
// rule applies only while both the group and this toggle are active; otherwise the value just
// changes.
void Toggle::set(bool on, bool notify) {
    if (isOn == on)
        return;
    // Set before the group is asked, so any_toggles_on() counts only the others when this toggle
    // is going off.
    isOn = on;
    ToggleGroup* g = joined_;
    if (g && g->is_active_and_enabled() && is_active_and_enabled()) {
        // In a group that must keep one on, the last toggle on cannot go off.
        if (isOn || (!g->any_toggles_on() && !g->allowSwitchOff)) {
            const bool refused = !isOn;
            isOn = true;
            g->notify_toggle_on(*this, notify);
            // A refused switch-off ends with isOn as it was, so no change event runs.
            if (refused) {
                show_graphic();
                return;
            }
        }
    }
    show_graphic();
    if (notify)
        invoke_all(onValueChanged, this);
}

void Toggle::click() {
    if (!is_interactable())
        return;
    set_is_on(!isOn);
}

void Toggle::show_graphic() {
    if (Graphic* g = graphic.get())
        g->toggleAlpha = isOn ? 1.0f : 0.0f;
}

bool ToggleGroup::any_toggles_on() const {
    for (const Toggle* t : toggles_)
        if (t->isOn)
            return true;
    return false;
}

void ToggleGroup::notify_toggle_on(Toggle& toggle, bool notify) {
    // Copy: a change handler may add or remove toggles.
    const std::vector<Toggle*> copy = toggles_;
    for (Toggle* t : copy) {
        if (t == &toggle || !t->isOn)
            continue;
        if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end())
            continue;
        // Written directly and not through set(), so the group's rule is not run again for each
        // toggle going off.
        t->isOn = false;
        t->show_graphic();
        if (notify)
            invoke_all(t->onValueChanged, t);
    }
}

// With A off and B and C on, B stays on and C goes off with its event. An empty group, or one that
// allows all off, is left as it is.
void ToggleGroup::ensure_valid_state() {
    if (allowSwitchOff || toggles_.empty())
        return;
    Toggle* firstOn = nullptr;
    for (Toggle* t : toggles_)
        if (t->isOn) {
            firstOn = t;
            break;
        }
    if (!firstOn) {
        // Goes through the normal setter, so the toggle's change event runs for this automatic
        // choice too.
        toggles_.front()->set_is_on(true);
        return;
    }
    notify_toggle_on(*firstOn);
}

void ToggleGroup::start() {
    ensure_valid_state();
}

// Clears the back pointers, so a toggle that is disabled or destroyed later does not call into a
// group that is gone.
void ToggleGroup::on_destroy() {
    for (Toggle* t : toggles_)
        t->joined_ = nullptr;
    toggles_.clear();
}

// Leaves the old group before joining the new one, so a toggle is listed by one group at most.
// Joining the same group again keeps its place in the order.
void ToggleGroup::join(Toggle& toggle) {
    if (toggle.joined_ == this)
        return;
    if (toggle.joined_)
        toggle.joined_->leave(toggle);
    toggles_.push_back(&toggle);
    toggle.joined_ = this;
}

void ToggleGroup::leave(Toggle& toggle) {
    std::erase(toggles_, &toggle);
    if (toggle.joined_ == this)
        toggle.joined_ = nullptr;
}

// ---- sliders ----

float Slider::clamp_value(float v) const {
    // The limits may be given in reverse, while std::clamp needs the lower one first.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::round(v);
    return v;
}

// Also works with reversed limits: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25. Equal
// limits give 0 instead of a division by zero.
float Slider::normalized_value() const {
    if (maxValue == minValue)
        return 0.0f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::set(float v, bool notify) {
    if (!std::isfinite(v)) {
        log("Slider '{}': refused a non-finite value", game_object().path());
        return;
    }
    // Clamped and rounded before the comparison, so dragging a whole-number slider from 3 to 3.4
    // gives 3 again and runs no event.
    v = clamp_value(v);
    if (v == value)
        return;
    value = v;
    // The fill and handle move before the handlers run, so a handler sees them in their new place.
    update_visuals();
    if (notify)
        invoke_all(onValueChanged, this);
}

void Slider::set_value(float v) {
    set(v, true);
}
void Slider::set_value_without_notify(float v) {
    set(v, false);
}

// Measures along the rect that the handle's anchors are fractions of, so the handle's anchor lands
// under the finger. With a track from 200 to 600 pixels, a finger at 300 gives 0.25, which on a
// range of 0 to 8 sets 2. Beyond the ends the value stays at the limit.
void Slider::set_from_screen(Vec2 pixels) {
    // The track is the handle's parent (its slide area) when there is a handle.
    const GameObject* track = &game_object();
    if (RectTransform* h = handleRect.get())
        if (h->game_object().parent())
            track = h->game_object().parent();
    UiPlacement p;
    if (!ui_placement(*track, p))
        return;
    const UiRect r = p.screen();
    const float w = r.size().x;
    if (w <= 0.0f)
        return;
    const float t = std::clamp((pixels.x - r.min.x) / w, 0.0f, 1.0f);
    set_value(minValue + (maxValue - minValue) * t);
}

// Only the horizontal anchors are written; the vertical ones and the size deltas keep the values
// of the layout.
void Slider::update_visuals() {
    const float n = normalized_value();
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin.x = 0.0f;
        f->anchorMax.x = n;
    }
    if (RectTransform* h = handleRect.get()) {
        h->anchorMin.x = n;
        h->anchorMax.x = n;
    }
}

void Slider::start() {
    Selectable::start();
    // Brings the starting value into range without a change event; a non-finite one becomes
    // minValue.
    value = std::isfinite(value) ? clamp_value(value) : minValue;
    update_visuals();
}

// ---- pointer events ----

void PointerEvents::pointer_down(int fingerId) {
    // Set before the handlers run and kept afterwards, unlike the scoped id, which ends with the
    // call.
    pointerId_ = fingerId;
    PointerIdScope scope(fingerId);
    invoke_all(onPointerDown, this);
}

void PointerEvents::pointer_up(int fingerId) {
    pointerId_ = fingerId;
    PointerIdScope scope(fingerId);
    invoke_all(onPointerUp, this);
}

// ---- sprites ----

namespace {
// The sprites read from one content library, by name.
struct SpriteCache {
    // Each sprite is held through its own pointer, so the address handed out stays the same as the
    // map grows.
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> byName;
};
}  // namespace

const Sprite* load_sprite(ContentLibrary& content, const std::string& name, std::string& error) {
    stage_memory::Outside outside;  // the content library's sprites outlive the stage
    SpriteCache& cache = content.assets<SpriteCache>();
    // The key is the full name with its folders, so equal file names in different folders stay
    // apart. Failures are not stored, and a later call tries the file again.
    if (auto it = cache.byName.find(name); it != cache.byName.end())
        return it->second.get();
    // Checked before the name becomes part of a path, so a refused name never reaches the file
    // system.
    if (!is_contained_path(name)) {
        error = "the name must stay inside content/sprites";
        return nullptr;
    }
    const std::string path = content.path("sprites/" + name + ".png");
    std::string bytes;
    if (!read_regular_file(path, kMaxContentFileBytes, bytes, error))
        return nullptr;
    int w = 0, h = 0, channels = 0;
    // Reads only the picture's size from its header; the pixels are not decoded here.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &w, &h, &channels)) {
        const char* why = stbi_failure_reason();
        error =
            "cannot read picture " + path + (why ? std::string(" (") + why + ")" : std::string());
        return nullptr;
    }
    auto sprite = std::make_unique<Sprite>();
    const size_t slash = name.find_last_of('/');
    // Keeps the part after the last slash: "icons/play" becomes "play".
    sprite->name = name.substr(slash == std::string::npos ? 0 : slash + 1);
    sprite->path = path;
    sprite->width = w;
    sprite->height = h;
    return (cache.byName[name] = std::move(sprite)).get();
}

// ---- codecs ----

std::string FieldCodec<Font>::read(const Json& j, Font& out, LoadContext&) {
    // As in the other codecs here, an empty string returned means success, and any other text is
    // the error.
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "sans") {
            out = Font::Sans;
            return {};
        }
        if (s == "japanese") {
            out = Font::Japanese;
            return {};
        }
    }
    return "expected a font: \"sans\" or \"japanese\", found " +
           (j.is_string() ? j.dump() : json_type_name(j));
}

std::string FieldCodec<PortraitLayout>::read(const Json& j, PortraitLayout& out, LoadContext&) {
    // The order must match PortraitLayout::Value, since the index found here selects the value to
    // fill.
    static const char* names[PortraitLayout::kCount] = {"anchorMin", "anchorMax", "pivot",
                                                        "anchoredPosition", "sizeDelta"};
    if (!j.is_object())
        return "expected an object of anchorMin, anchorMax, pivot, anchoredPosition and "
               "sizeDelta, found " +
               json_type_name(j);
    // Filled on the side and copied at the end, so an error halfway through leaves `out`
    // unchanged.
    PortraitLayout read;
    for (const auto& [key, value] : j.items()) {
        int i = 0;
        while (i < PortraitLayout::kCount && key != names[i])
            ++i;
        if (i == PortraitLayout::kCount)
            return "unknown portrait value \"" + key + "\"";
        // Passes the address of x and a count of 2, so x and y are read as two adjacent floats.
        if (std::string error = read_floats(value, &read.values[i].x, 2); !error.empty())
            return key + ": " + error;
        read.given[i] = true;
    }
    out = read;
    return {};
}

std::string FieldCodec<ImageShape>::read(const Json& j, ImageShape& out, LoadContext&) {
    // The position in this list is cast to the enum, so the names must keep its order and the loop
    // bound must match their number.
    static const char* names[] = {"Rectangle", "Ring", "Arrow"};
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (int i = 0; i < 3; ++i)
            if (s == names[i]) {
                out = static_cast<ImageShape>(i);
                return {};
            }
    }
    return "expected a shape (Rectangle, Ring, Arrow), found " +
           (j.is_string() ? j.dump() : json_type_name(j));
}

std::string FieldCodec<TextAnchor>::read(const Json& j, TextAnchor& out, LoadContext&) {
    // In the enum's order, row by row: MiddleRight is row 1, column 2, so 1 * 3 + 2 = 5.
    static const char* names[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                  "MiddleLeft", "MiddleCenter", "MiddleRight",
                                  "LowerLeft",  "LowerCenter",  "LowerRight"};
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (int i = 0; i < 9; ++i)
            if (s == names[i]) {
                out = static_cast<TextAnchor>(i);
                return {};
            }
    }
    return "expected an alignment (UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, "
           "MiddleRight, LowerLeft, LowerCenter, LowerRight), found " +
           (j.is_string() ? j.dump() : json_type_name(j));
}

std::string FieldCodec<const Sprite*>::read(const Json& j, const Sprite*& out, LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        out = nullptr;
        return {};
    }
    if (!j.is_string())
        return "expected a sprite name, found " + json_type_name(j);
    if (!ctx.content)
        return "sprites cannot be referenced here";
    const std::string name = j.get<std::string>();
    std::string error;
    // A failed load leaves `out` null, not at its earlier sprite.
    out = load_sprite(*ctx.content, name, error);
    if (!out)
        return "sprite '" + name + "': " + error;
    return {};
}

// ---- registration ----

void register_ui_components(ComponentRegistry& registry) {
    registry.add<Canvas>("Canvas");
    registry.add<RectTransform>("RectTransform");
    registry.add<Image>("Image");
    registry.add<Text>("Text");
    registry.add<Button>("Button");
    registry.add<Toggle>("Toggle");
    registry.add<ToggleGroup>("ToggleGroup");
    registry.add<Slider>("Slider");
    registry.add<PointerEvents>("PointerEvents");
}

}  // namespace eng
