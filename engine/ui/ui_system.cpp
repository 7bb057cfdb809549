/*
 * Flattens the world's canvases into one back-to-front list of graphics and turns touches into
 * presses, drags and clicks on it. begin_frame collects the list and passes each touch to press,
 * drag or release. Those run handlers that may change the UI, so they mark the list dirty, and it
 * is collected again before the next hit test that needs it. Between frames collect keeps a node
 * tree for each root canvas and re-reads an object only where its components or children changed.
 * begin_frame has to come before the frame's immediate_button calls, which pick up the clicks it
 * found.
 */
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
        // A disabled control does not count, so control_at goes on to the object's parents.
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

// Stops the graphics first, then clears the back pointers of the canvases, which would otherwise
// point at a destroyed system.
UiSystem::~UiSystem() {
    shutdown_graphics();
    for (Canvas* canvas : canvases_)
        canvas->ui_ = nullptr;
    // Another UI system may have taken over the service since, so it is withdrawn only if it is
    // still this one.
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
    // A canvas belongs to one UI system at a time, so it leaves its old one before it joins this
    // one.
    if (canvas.ui_)
        canvas.ui_->remove_canvas(canvas);
    canvases_.push_back(&canvas);
    canvas.ui_ = this;
}

// The canvas's kept tree stays for now; the next collect does not mark it as seen and gives it
// back.
void UiSystem::remove_canvas(Canvas& canvas) {
    std::erase(canvases_, &canvas);
    if (canvas.ui_ == this)
        canvas.ui_ = nullptr;
}

// ---- the canvases' kept trees ----

uint32_t UiSystem::new_node(const GameObject& object) {
    // A freed slot is used first. Otherwise nodes_ grows, which can move all nodes, so callers
    // must keep indexes and not references across this call.
    uint32_t index;
    if (!freeNodes_.empty()) {
        index = freeNodes_.back();
        freeNodes_.pop_back();
    } else {
        index = static_cast<uint32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    Node& n = nodes_[index];
    n.object = &object;
    n.componentsRead = false;
    n.childrenRead = false;
    return index;
}

// Gives a node and everything below it back (their buffers are kept for the next ones).
void UiSystem::free_tree(uint32_t node) {
    // Walks with a kept stack in place of recursion. The objects may be gone by now, so their
    // pointers are cleared without being followed.
    std::vector<uint32_t>& pending = spare_;
    pending.clear();
    pending.push_back(node);
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        Node& n = nodes_[index];
        for (uint32_t kid : n.kids)
            if (kid != kNoNode)
                pending.push_back(kid);
        n.object = nullptr;
        n.components.clear();
        n.childRefs.clear();
        n.kids.clear();
        n.controls.clear();
        n.graphics.clear();
        n.canvas = nullptr;
        n.rect = nullptr;
        freeNodes_.push_back(index);
    }
}

uint32_t UiSystem::tree_of(Canvas& canvas) {
    const Ref<Canvas> ref(&canvas);
    for (Tree& t : trees_)
        if (t.canvas == ref) {
            // Marks the tree as used in this collection; collect frees those without the mark.
            t.seen = collections_;
            return t.root;
        }
    trees_.push_back({ref, new_node(canvas.game_object()), collections_});
    return trees_.back().root;
}

void UiSystem::read_components(uint32_t node) {
    Node& n = nodes_[node];
    const auto& components = n.object->components();
    // Equal counts are not enough, since one component may have been swapped for another, so the
    // handles are compared one by one. In a steady frame this spares all the casts below.
    if (n.componentsRead && n.components.size() == components.size()) {
        bool same = true;
        for (size_t i = 0; i < components.size() && same; ++i)
            same = n.components[i].get() == components[i].get();
        if (same)
            return;
    }
    n.componentsRead = true;
    n.components.clear();
    n.controls.clear();
    n.graphics.clear();
    n.canvas = nullptr;
    n.rect = nullptr;
    for (const auto& owned : components) {
        Component* c = owned.get();
        n.components.emplace_back(c);  // a dead one reads as none, so it is read again
        if (!c->alive())
            continue;
        // The first live Canvas and RectTransform are used for placement, while all live controls
        // and graphics are kept.
        if (auto* canvas = dynamic_cast<Canvas*>(c); canvas && !n.canvas)
            n.canvas = canvas;
        if (auto* rect = dynamic_cast<RectTransform*>(c); rect && !n.rect)
            n.rect = rect;
        // Whether it is a slider is noted here so that collect need not cast again each frame.
        if (auto* sel = dynamic_cast<Selectable*>(c))
            n.controls.push_back({sel, dynamic_cast<Slider*>(c) != nullptr});
        if (auto* g = dynamic_cast<Graphic*>(c)) {
            const Kind kind = dynamic_cast<Image*>(c)  ? Kind::Image
                              : dynamic_cast<Text*>(c) ? Kind::Text
                                                       : Kind::Other;
            n.graphics.push_back({g, kind});
        }
    }
}

void UiSystem::read_children(uint32_t node) {
    {
        // This reference lives only in its own block, because new_node further down may move the
        // nodes.
        const Node& n = nodes_[node];
        const auto& children = n.object->children();
        if (n.childrenRead && n.childRefs.size() == children.size()) {
            bool same = true;
            for (size_t i = 0; i < children.size() && same; ++i)
                same = n.childRefs[i].get() == children[i];
            if (same)
                return;
        }
    }
    // Children kept keep their nodes (and what was read below them); new ones get new nodes,
    // and the nodes of children gone are given back.
    std::vector<uint32_t> old = std::move(nodes_[node].kids);
    nodes_[node].kids.clear();
    nodes_[node].childRefs.clear();
    nodes_[node].childrenRead = true;
    const auto& children = nodes_[node].object->children();
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject* child = children[i];
        // A dead child keeps this mark as its kid, so kids and childRefs stay in step with the
        // object's children.
        uint32_t kid = kNoNode;
        if (child->alive()) {
            // The search goes by object and not by position, so reordering A, B, C to C, A, B
            // keeps all three nodes. A node taken over is blanked in the old list, or the last
            // loop would free it while in use.
            for (uint32_t& candidate : old)
                if (candidate != kNoNode && nodes_[candidate].object == child) {
                    kid = candidate;
                    candidate = kNoNode;
                    break;
                }
            if (kid == kNoNode)
                kid = new_node(*child);  // may move nodes_: index it afresh below
        }
        nodes_[node].childRefs.emplace_back(child);
        nodes_[node].kids.push_back(kid);
    }
    for (uint32_t gone : old)
        if (gone != kNoNode)
            free_tree(gone);
}

// ---- events ----

void UiSystem::collect(std::vector<Item>& items) {
    // Buffers are kept between frames: a steady frame allocates nothing here.
    items.clear();
    roots_.clear();
    ++collections_;
    // Canvases that are not roots are reached by walking down from their root.
    for (Canvas* c : canvases_)
        if (c->alive() && c->is_root())
            roots_.push_back(c);
    // By sort order, keeping the order of creation among equals (insertion sort: a few canvases).
    for (size_t i = 1; i < roots_.size(); ++i)
        for (size_t j = i; j > 0 && roots_[j - 1]->sortOrder > roots_[j]->sortOrder; --j)
            std::swap(roots_[j - 1], roots_[j]);

    std::vector<Walk>& stack = walk_;
    stack.clear();
    for (Canvas* canvas : roots_) {
        // Called before the enabled test, so a hidden root canvas keeps its tree and need not be
        // read afresh when shown again.
        const uint32_t root = tree_of(*canvas);
        if (!canvas->enabled() || !canvas->game_object().active_in_hierarchy())
            continue;
        read_components(root);
        Walk w{root, {}};
        ui_root_placement(*canvas, w.placement);
        stack.push_back(w);
        while (!stack.empty()) {
            const Walk walk = stack.back();
            stack.pop_back();
            {
                // The reference ends with this block, before read_children can move the nodes.
                const Node& n = nodes_[walk.node];
                // A slider lays out its fill and handle before its children are placed.
                for (const Control& c : n.controls) {
                    if (c.slider)
                        static_cast<Slider*>(c.selectable)->update_visuals();
                    c.selectable->refresh_tint();
                }
                for (const Drawn& d : n.graphics) {
                    // Only this graphic is left out; the children of its object are still walked.
                    if (!d.graphic->enabled())
                        continue;
                    Item item{d.graphic, walk.placement.screen()};
                    // A mirrored canvas has a negative scale, but text needs a positive size.
                    item.pixelScale = std::abs(walk.placement.scale.y);
                    item.kind = d.kind;
                    // An object's graphics go in before those of its children, so children are
                    // drawn above their parent and hit first.
                    items.push_back(item);
                }
            }
            read_children(walk.node);
            const size_t kidCount = nodes_[walk.node].kids.size();
            // Pushed last to first, so the first child is popped first. With children A and B, A
            // and everything below it enter the list before B, which is drawn on top.
            for (size_t i = kidCount; i-- > 0;) {
                const uint32_t kid = nodes_[walk.node].kids[i];
                if (kid == kNoNode)
                    continue;  // destroyed
                const GameObject& child = *nodes_[kid].object;
                // Skips the whole branch but keeps its nodes for when it becomes active again.
                if (!child.active_self())
                    continue;
                // Read before the placement, which needs the child's own canvas and rect.
                read_components(kid);
                const Node& k = nodes_[kid];
                Walk next{kid, walk.placement};
                ui_child_placement(child, k.canvas, k.rect, next.placement);
                if (!next.placement.visible)
                    continue;  // a disabled canvas below
                stack.push_back(next);
            }
        }
    }
    // The trees of canvases that are no longer roots (or gone) are given back.
    for (size_t i = 0; i < trees_.size();) {
        if (trees_[i].seen == collections_ && trees_[i].canvas.get()) {
            ++i;
            continue;
        }
        free_tree(trees_[i].root);
        // The next tree moves into this place, so i stays where it is.
        trees_.erase(trees_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

GameObject* UiSystem::control_at(Vec2 pixels, const std::vector<Item>& items,
                                 std::string* immediate) {
    // Immediate-mode buttons are drawn above the canvases, so they are tested first, the last one
    // shown on top. These are the previous frame's buttons, as this frame's have not been
    // requested yet during begin_frame. A hit returns null and sets the label, which tells it
    // apart from a miss.
    for (auto it = immediateShown_.rbegin(); it != immediateShown_.rend(); ++it) {
        if (it->screen.contains(pixels)) {
            if (immediate)
                *immediate = it->label;
            return nullptr;
        }
    }
    // Back to front of the drawing order reversed: the first hit is the topmost graphic.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const Graphic* g = it->graphic;
        if (!g->alive() || !g->raycastTarget || !g->is_active_and_enabled())
            continue;
        // A practically transparent graphic lets the pointer through to what lies behind it.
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
    // A local list leaves items_ and its dirty mark as they are for the touches being handled.
    std::vector<Item> items;
    collect(items);
    return control_at(pixels, items, nullptr);
}

std::vector<UiSystem::DrawnGraphic> UiSystem::drawn_graphics() {
    std::vector<Item> items;
    collect(items);
    std::vector<DrawnGraphic> out;
    out.reserve(items.size());
    for (const Item& item : items)
        out.push_back({item.graphic, item.rect});
    return out;
}

// Also null for a finger on an immediate-mode button, whose hold has a label but no control.
GameObject* UiSystem::held_by(int fingerId) const {
    auto it = holds_.find(fingerId);
    return it == holds_.end() ? nullptr : it->second.control.get();
}

void UiSystem::press(int fingerId, Vec2 position) {
    // An earlier finger's handlers may have moved or removed things in the same frame.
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
    // No hold is stored for a press on nothing, so this finger can slide onto a button later and
    // go up there without clicking it.
    if (!control)
        return;
    hold.control.reset(control);
    for (const Ref<Component>& ref : components_of(*control)) {
        Component* c = ref.get();
        if (!c || !c->is_active_and_enabled())
            continue;
        if (auto* sel = dynamic_cast<Selectable*>(c)) {
            // Counted up once per finger and remembered in the hold, so release counts down
            // exactly the controls that were counted up.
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
    // Stored after the handlers have run, so held_by does not report this hold to them yet.
    holds_[fingerId] = std::move(hold);
    itemsDirty_ = true;
}

void UiSystem::drag(int fingerId, Vec2 position) {
    auto it = holds_.find(fingerId);
    if (it == holds_.end())
        return;
    GameObject* control = it->second.control.get();
    // There is no hit test here: a held slider goes on following the finger outside its rect.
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
    // The hold is taken out of the map before any handler runs, so a nested release of the same
    // finger finds nothing and cannot count down twice.
    const Hold hold = std::move(it->second);
    holds_.erase(it);
    // Without a click the position is not tested, so the list can stay dirty.
    if (itemsDirty_ && click) {
        collect(items_);
        itemsDirty_ = false;
    }
    if (!hold.immediate.empty()) {
        std::string over;
        // The finger has to go up over the label it went down on. The click then waits for
        // immediate_button to ask for it.
        if (click && !control_at(position, items_, &over) && over == hold.immediate)
            immediateClicks_.push_back(hold.immediate);
        return;
    }
    // Comes before the return below, so a control hidden while held does not stay held.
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
    // The pointer up handlers may have destroyed or hidden the control, so it is tested again. A
    // finger that went down on A and up over B gives A its pointer up and clicks neither.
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
    // The last frame's buttons become the ones touches are tested against, and clicks nobody asked
    // for are dropped.
    immediateShown_ = std::move(immediateNow_);
    immediateNow_.clear();
    immediateClicks_.clear();

    touches_ = world_.input().touches();  // a copy: handlers may change the input
    const std::vector<Touch>& touches = touches_;
    // A finger that vanished without going up lets go of its control, without a click.
    for (auto it = holds_.begin(); it != holds_.end();) {
        const int id = it->first;
        // Moved on before release erases the entry it pointed to.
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
                // A new touch under an id that still holds something would overwrite that hold and
                // leave its controls counted as held, so the old one is let go first, without a
                // click.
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
                // The slider takes the last position before it is let go.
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
    // The given rect has y down from the top, while control_at needs y up: on a screen 720 high, y
    // 10 with height 30 becomes 680 to 710.
    ImmediateButton b{
        label, rect, {{rect.x, h - rect.y - rect.height}, {rect.x + rect.width, h - rect.y}}};
    auto same = [&](const ImmediateButton& o) { return o.label == label; };
    // The label is the button's identity: a second call with the same label in a frame replaces
    // the first one's rect.
    if (auto it = std::find_if(immediateNow_.begin(), immediateNow_.end(), same);
        it != immediateNow_.end())
        *it = b;
    else
        immediateNow_.push_back(b);
    auto click = std::find(immediateClicks_.begin(), immediateClicks_.end(), label);
    if (click == immediateClicks_.end())
        return false;
    // Each click is answered once. A button shown in one frame and let go in the next frame's
    // begin_frame returns true in that next frame.
    immediateClicks_.erase(click);
    return true;
}

bool immediate_button(World& world, const std::string& label, const GuiRect& rect) {
    UiSystem* ui = world.service<UiSystem>();
    // In a world with no UI system the button is not recorded and the answer is false.
    return ui && ui->immediate_button(label, rect);
}

}  // namespace eng
