#pragma once
// The UI system: turns each frame's touches into widget events, and draws the canvases and
// the immediate-mode buttons once a GL context is there. Everything but the drawing works
// headless. Event routing lives in ui_system.cpp, drawing in ui_drawing.cpp; the drawing's
// library state (the Dear ImGui context, the glyph atlas, sprite textures) is private to it.
//
// Each UI system owns what it draws with and lists its world's canvases; while it lives it is
// the world's UiSystem and TapLocator service (input scripts find controls to tap through it),
// so two engines in one process share nothing.
//
// Events run in begin_frame, before any component's call of the frame, finger by finger in
// the order of the world's touch list:
//  - a touch that begins over a control (an object with an enabled Button, Toggle, Slider or
//    PointerEvents, found from the topmost graphic under the finger up through its parents)
//    holds it: PointerEvents get onPointerDown, the control is drawn pressed, a slider takes
//    the finger's position as its value;
//  - while the finger stays down a held slider follows it, also off the slider;
//  - when the finger goes up the held control gets onPointerUp wherever the finger is (if the
//    control is still active), then, if the finger is still over that same control, its
//    click: Button onClick, Toggle flip.
// Several fingers hold several controls at once. The wheel-pinch fingers never press controls.
// Immediate-mode buttons lie above every canvas.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/tap_locator.h"
#include "engine/ui/widgets.h"

namespace eng {

struct UiDrawing;

// A rectangle in screen pixels measured from the top-left corner (immediate-mode layout).
struct GuiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class UiSystem : public System {
public:
    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    void begin_frame() override;
    void render() override;

    // Drawing starts once this is called with a current GL context ("#version 330 core" on the
    // desktop, "#version 300 es" for GL ES; Window::glsl_version() says which). With
    // drawOnRender the UI draws in its own render call, so it must come after the renderer
    // among the world's systems; without it the caller draws it with draw(), e.g. from a
    // renderer overlay:  ui.init_graphics(window.glsl_version(), false);
    //                    renderer.add_overlay([&ui](int, int) { ui.draw(); }, 100);
    // False if the GL backend could not start.
    bool init_graphics(const char* glslVersion = "#version 330 core", bool drawOnRender = true);
    void shutdown_graphics();
    // Draws the canvases, then the immediate-mode buttons, into the bound framebuffer sized as
    // the input's screen; nothing before init_graphics.
    void draw();
    bool graphics_ready() const { return graphicsReady_; }

    // An immediate-mode button for this frame: drawn above every canvas, true in the frame in
    // which a finger that went down on it goes up on it. Call it every frame it should show
    // (a button not called in a frame is gone). The label is its identity.
    bool immediate_button(const std::string& label, const GuiRect& rect);

    // The control a finger going down at this point would hold (none: free screen or a
    // graphic without a control).
    GameObject* control_at(Vec2 pixels);
    // The graphics a draw would draw now, bottom first, each with its screen rect (pixels from
    // the bottom-left); headless too.
    struct DrawnGraphic {
        const Graphic* graphic;
        UiRect rect;
    };
    std::vector<DrawnGraphic> drawn_graphics();
    // The control a finger holds now, or none.
    GameObject* held_by(int fingerId) const;

    // The world's canvases in the order they woke (a canvas joins in its awake and leaves when
    // destroyed; canvases already in the world when the system is made join then).
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    void add_canvas(Canvas& canvas);
    void remove_canvas(Canvas& canvas);

private:
    enum class Kind : uint8_t { Other, Image, Text };
    struct Item {
        Graphic* graphic;
        UiRect rect;              // pixels from the bottom-left
        float pixelScale = 1.0f;  // pixels per unit of the graphic (text sizes)
        Kind kind = Kind::Other;
    };
    struct Hold {
        Ref<GameObject> control;
        std::vector<Ref<Selectable>> held;  // drawn pressed until the finger goes up
        std::string immediate;              // label of a held immediate button, else empty
    };
    struct ImmediateButton {
        std::string label;
        GuiRect rect;
        UiRect screen;  // pixels from the bottom-left
    };

    // Lays out this frame's graphics, in drawing order, from the canvases' kept trees.
    void collect(std::vector<Item>& items);
    GameObject* control_at(Vec2 pixels, const std::vector<Item>& items, std::string* immediate);
    void press(int fingerId, Vec2 position);
    void drag(int fingerId, Vec2 position);
    // click: the finger went up normally (not cancelled), so a click may follow.
    void release(int fingerId, Vec2 position, bool click);
    void draw_items(const std::vector<Item>& items);

    // Scripted taps find their control on the canvases.
    class Taps : public TapLocator {
    public:
        bool locate_control(World& world, const std::string& name, Vec2& centre) override;
    };

    World& world_;
    Taps taps_;
    std::vector<Canvas*> canvases_;
    std::unique_ptr<UiDrawing> drawing_;  // made by init_graphics
    std::map<int, Hold> holds_;
    std::vector<ImmediateButton> immediateShown_;  // drawn last frame: what fingers can hit
    std::vector<ImmediateButton> immediateNow_;    // called this frame
    std::vector<std::string> immediateClicks_;     // clicked in this frame's begin_frame

    // What the collection needs of each object below a root canvas, kept from frame to frame
    // and read again only when the object's components or children are no longer the ones it
    // was read from (a handle per component and child says so: a destroyed one, or a new one
    // in a reused place, reads differently). A steady frame thus lays out and refreshes the
    // widgets without looking a component's type up.
    static constexpr uint32_t kNoNode = ~0u;
    struct Control {
        Selectable* selectable;
        bool slider;  // also lays out its fill and handle
    };
    struct Drawn {
        Graphic* graphic;
        Kind kind;
    };
    struct Node {
        const GameObject* object = nullptr;
        std::vector<Ref<Component>> components;  // as read: one per component of the object
        std::vector<Ref<GameObject>> childRefs;  // as read: one per child of the object
        std::vector<uint32_t> kids;              // node per child; kNoNode for a dead one
        bool componentsRead = false;
        bool childrenRead = false;
        const Canvas* canvas = nullptr;       // the first live Canvas on the object
        const RectTransform* rect = nullptr;  // the first live RectTransform
        std::vector<Control> controls;        // in component order
        std::vector<Drawn> graphics;          // in component order
    };
    struct Tree {
        Ref<Canvas> canvas;
        uint32_t root = kNoNode;
        uint64_t seen = 0;  // the collection that last walked it
    };
    uint32_t new_node(const GameObject& object);
    void free_tree(uint32_t node);
    uint32_t tree_of(Canvas& canvas);
    void read_components(uint32_t node);
    void read_children(uint32_t node);

    struct Walk {
        uint32_t node;
        UiPlacement placement;
    };
    std::vector<Node> nodes_;
    std::vector<uint32_t> freeNodes_;
    std::vector<Tree> trees_;
    uint64_t collections_ = 0;
    std::vector<uint32_t> spare_;  // scratch for reading children and freeing trees
    std::vector<Item> items_;      // buffers reused from frame to frame
    std::vector<Canvas*> roots_;
    std::vector<Walk> walk_;
    std::vector<Touch> touches_;
    bool itemsDirty_ = true;  // a handler ran since items_ was laid out
    bool graphicsReady_ = false;
    bool drawOnRender_ = true;
};

// The world's UI system's immediate_button; false when the world has none.
bool immediate_button(World& world, const std::string& label, const GuiRect& rect);

}  // namespace eng
