#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/private/ui_drawing.h"

namespace eng {

namespace {

bool is_pinch(int fingerId) {
    return fingerId == kPinchFingerIdA || fingerId == kPinchFingerIdB;
}

// The first enabled control component on the object, if any.
bool has_control(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (!c->alive() || !c->enabled())
            continue;
        if (dynamic_cast<Selectable*>(c.get()) || dynamic_cast<PointerEvents*>(c.get()))
            return true;
    }
    return false;
}

// Components of an object, held by handle: handlers may add, remove or destroy components.
std::vector<Ref<Component>> components_of(const GameObject& o) {
    std::vector<Ref<Component>> out;
    for (const auto& c : o.components())
        if (c->alive())
            out.emplace_back(c.get());
    return out;
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
    world_.provide<UiSystem>(this);
    world_.provide<TapLocator>(&taps_);
    // Canvases that woke before this system was there.
    for (Canvas* canvas : world_.find_components<Canvas>(true))
        if (!canvas->ui_)
            add_canvas(*canvas);
}

UiSystem::~UiSystem() {
    shutdown_graphics();
    for (Canvas* canvas : canvases_)
        canvas->ui_ = nullptr;
    if (world_.service<UiSystem>() == this)
        world_.provide<UiSystem>(nullptr);
    if (world_.service<TapLocator>() == &taps_)
        world_.provide<TapLocator>(nullptr);
}

bool UiSystem::Taps::locate_control(World& world, const std::string& name, Vec2& centre) {
    return ui_screen_center(world, name, centre);
}

// ---- canvases ----

void UiSystem::add_canvas(Canvas& canvas) {
    if (canvas.ui_ == this)
        return;
    if (canvas.ui_)
        canvas.ui_->remove_canvas(canvas);
    canvases_.push_back(&canvas);
    canvas.ui_ = this;
}

void UiSystem::remove_canvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
    if (canvas.ui_ == this)
        canvas.ui_ = nullptr;
}

// ---- events ----

void UiSystem::collect(std::vector<Item>& items) {
    // Buffers are kept between frames: a steady frame allocates nothing here.
    items.clear();
    roots_.clear();
    for (Canvas* c : canvases_)
        if (c->alive() && c->is_root())
            roots_.push_back(c);
    // By sort order, keeping the order of creation among equals (insertion sort: a few canvases).
    for (size_t i = 1; i < roots_.size(); ++i)
        for (size_t j = i; j > 0 && roots_[j - 1]->sortOrder > roots_[j]->sortOrder; --j)
            std::swap(roots_[j - 1], roots_[j]);

    using Frame = Walk;
    std::vector<Frame>& stack = walk_;
    stack.clear();
    for (Canvas* canvas : roots_) {
        const GameObject& root = canvas->game_object();
        if (!canvas->enabled() || !root.active_in_hierarchy())
            continue;
        Frame f{&root, {}};
        ui_root_placement(*canvas, f.placement);
        stack.push_back(f);
        while (!stack.empty()) {
            const Frame frame = stack.back();
            stack.pop_back();
            const GameObject& o = *frame.object;
            for (const auto& c : o.components()) {
                if (!c->alive())
                    continue;
                if (auto* slider = dynamic_cast<Slider*>(c.get()))
                    slider->update_visuals();  // before the children are placed
                if (auto* sel = dynamic_cast<Selectable*>(c.get()))
                    sel->refresh_tint();
            }
            for (const auto& c : o.components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (g && g->alive() && g->enabled()) {
                    Item item{g, frame.placement.screen()};
                    item.pixelScale = std::abs(frame.placement.scale.y);
                    items.push_back(item);
                }
            }
            const auto& kids = o.children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                const GameObject* child = *it;
                if (!child->alive() || !child->active_self())
                    continue;
                Frame next{child, frame.placement};
                ui_child_placement(*child, next.placement);
                if (!next.placement.visible)
                    continue;  // a disabled canvas below
                stack.push_back(next);
            }
        }
    }
}

GameObject* UiSystem::control_at(Vec2 pixels, const std::vector<Item>& items,
                                 std::string* immediate) {
    for (auto it = immediateShown_.rbegin(); it != immediateShown_.rend(); ++it) {
        if (it->screen.contains(pixels)) {
            if (immediate)
                *immediate = it->label;
            return nullptr;
        }
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const Graphic* g = it->graphic;
        if (!g->alive() || !g->raycastTarget || !g->is_active_and_enabled())
            continue;
        if (!it->rect.contains(pixels) || g->drawn_color().w <= 0.001f)
            continue;
        // The topmost graphic under the finger: its control is the nearest one above it.
        for (GameObject* o = &g->game_object(); o; o = o->parent()) {
            if (has_control(*o))
                return o;
            if (Canvas* c = o->get_component<Canvas>(); c && c->is_root())
                break;
        }
        return nullptr;  // blocked by a graphic that belongs to no control
    }
    return nullptr;
}

GameObject* UiSystem::control_at(Vec2 pixels) {
    std::vector<Item> items;
    collect(items);
    return control_at(pixels, items, nullptr);
}

GameObject* UiSystem::held_by(int fingerId) const {
    auto it = holds_.find(fingerId);
    return it == holds_.end() ? nullptr : it->second.control.get();
}

void UiSystem::press(int fingerId, Vec2 position) {
    if (itemsDirty_) {
        collect(items_);
        itemsDirty_ = false;
    }
    Hold hold;
    GameObject* control = control_at(position, items_, &hold.immediate);
    if (!hold.immediate.empty()) {
        holds_[fingerId] = std::move(hold);
        return;
    }
    if (!control)
        return;
    hold.control.reset(control);
    for (const Ref<Component>& ref : components_of(*control)) {
        Component* c = ref.get();
        if (!c || !c->is_active_and_enabled())
            continue;
        if (auto* sel = dynamic_cast<Selectable*>(c)) {
            sel->hold(+1);
            hold.held.emplace_back(sel);
            if (auto* slider = dynamic_cast<Slider*>(c); slider && slider->is_interactable()) {
                PointerIdScope scope(fingerId);
                slider->set_from_screen(position);
            }
        } else if (auto* events = dynamic_cast<PointerEvents*>(c)) {
            events->pointer_down(fingerId);
        }
    }
    holds_[fingerId] = std::move(hold);
    itemsDirty_ = true;
}

void UiSystem::drag(int fingerId, Vec2 position) {
    auto it = holds_.find(fingerId);
    if (it == holds_.end())
        return;
    GameObject* control = it->second.control.get();
    if (!control || !control->active_in_hierarchy())
        return;
    for (const Ref<Component>& ref : components_of(*control)) {
        auto* slider = dynamic_cast<Slider*>(ref.get());
        if (slider && slider->is_interactable()) {
            PointerIdScope scope(fingerId);
            slider->set_from_screen(position);
            itemsDirty_ = true;
        }
    }
}

void UiSystem::release(int fingerId, Vec2 position, bool click) {
    auto it = holds_.find(fingerId);
    if (it == holds_.end())
        return;
    const Hold hold = std::move(it->second);
    holds_.erase(it);
    if (itemsDirty_ && click) {
        collect(items_);
        itemsDirty_ = false;
    }
    if (!hold.immediate.empty()) {
        std::string over;
        if (click && !control_at(position, items_, &over) && over == hold.immediate)
            immediateClicks_.push_back(hold.immediate);
        return;
    }
    for (const Ref<Selectable>& s : hold.held)
        if (Selectable* sel = s.get())
            sel->hold(-1);
    GameObject* control = hold.control.get();
    if (!control || !control->active_in_hierarchy())
        return;
    // Where the finger is now decides the click; the pointer up goes to the held control anyway.
    GameObject* over = click ? control_at(position, items_, nullptr) : nullptr;
    for (const Ref<Component>& ref : components_of(*control)) {
        auto* events = dynamic_cast<PointerEvents*>(ref.get());
        if (events && events->is_active_and_enabled())
            events->pointer_up(fingerId);
    }
    if (over == control && control->alive() && control->active_in_hierarchy()) {
        PointerIdScope scope(fingerId);
        for (const Ref<Component>& ref : components_of(*control)) {
            Component* c = ref.get();
            if (!c || !c->is_active_and_enabled())
                continue;
            if (auto* button = dynamic_cast<Button*>(c))
                button->click();
            else if (auto* toggle = dynamic_cast<Toggle*>(c))
                toggle->click();
        }
    }
    itemsDirty_ = true;
}

void UiSystem::begin_frame() {
    immediateShown_ = std::move(immediateNow_);
    immediateNow_.clear();
    immediateClicks_.clear();

    touches_ = world_.input().touches();  // a copy: handlers may change the input
    const std::vector<Touch>& touches = touches_;
    // A finger that vanished without going up lets go of its control, without a click.
    for (auto it = holds_.begin(); it != holds_.end();) {
        const int id = it->first;
        ++it;
        const bool present = std::any_of(touches.begin(), touches.end(),
                                         [id](const Touch& t) { return t.fingerId == id; });
        if (!present)
            release(id, Vec2(-1.0f), false);
    }

    collect(items_);
    itemsDirty_ = false;
    for (const Touch& t : touches) {
        if (is_pinch(t.fingerId))
            continue;
        switch (t.phase) {
            case TouchPhase::Began:
                if (holds_.count(t.fingerId))
                    release(t.fingerId, t.position, false);
                press(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                drag(t.fingerId, t.position);
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
                drag(t.fingerId, t.position);
                release(t.fingerId, t.position, true);
                break;
            case TouchPhase::Canceled:
                release(t.fingerId, t.position, false);
                break;
        }
    }
}

// ---- immediate mode ----

bool UiSystem::immediate_button(const std::string& label, const GuiRect& rect) {
    const float h = static_cast<float>(world_.input().screen_height);
    ImmediateButton b{
        label, rect, {{rect.x, h - rect.y - rect.height}, {rect.x + rect.width, h - rect.y}}};
    auto same = [&](const ImmediateButton& o) { return o.label == label; };
    if (auto it = std::find_if(immediateNow_.begin(), immediateNow_.end(), same);
        it != immediateNow_.end())
        *it = b;
    else
        immediateNow_.push_back(b);
    auto click = std::find(immediateClicks_.begin(), immediateClicks_.end(), label);
    if (click == immediateClicks_.end())
        return false;
    immediateClicks_.erase(click);
    return true;
}

bool immediate_button(World& world, const std::string& label, const GuiRect& rect) {
    UiSystem* ui = world.service<UiSystem>();
    return ui && ui->immediate_button(label, rect);
}

}  // namespace eng
