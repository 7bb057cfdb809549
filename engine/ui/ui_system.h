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
    // The control a finger holds now, or none.
    GameObject* held_by(int fingerId) const;

    // The world's canvases in the order they woke (a canvas joins in its awake and leaves when
    // destroyed; canvases already in the world when the system is made join then).
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    void add_canvas(Canvas& canvas);
    void remove_canvas(Canvas& canvas);

private:
    struct Item {
        Graphic* graphic;
        UiRect rect;              // pixels from the bottom-left
        float pixelScale = 1.0f;  // pixels per unit of the graphic (text sizes)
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
    struct Walk {
        const GameObject* object;
        UiPlacement placement;
    };
    std::vector<Item> items_;  // buffers reused from frame to frame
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
