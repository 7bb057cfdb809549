#include "engine/ui/ui_system.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "backends/imgui_impl_opengl3.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/input/script.h"
#include "engine/ui/font_atlas.h"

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

ImU32 to_imgui(const Vec4& c) {
    auto ch = [](float v) {
        return static_cast<int>(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f +
                                0.5f);
    };
    return IM_COL32(ch(c.x), ch(c.y), ch(c.z), ch(c.w));
}

// ImGui context shared by every UI system of the process (there is one window).
ImGuiContext* g_context = nullptr;
int g_uploadedGeneration = -1;
std::vector<const Sprite*> g_uploadedSprites;

unsigned sprite_texture(const Sprite& s) {
    if (s.texture || s.textureFailed)
        return s.texture;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(s.path.c_str(), &w, &h, &n, 4);
    if (!pixels) {
        log("UI sprite '{}' could not be read from {}", s.name, s.path);
        s.textureFailed = true;
        return 0;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    stbi_image_free(pixels);
    s.texture = tex;
    g_uploadedSprites.push_back(&s);
    return tex;
}

struct Line {
    const char* begin;
    const char* end;
    float width;
};

void draw_text(ImDrawList* dl, const Text& t, const UiRect& r, float pixelScale, float screenH) {
    if (t.text.empty())
        return;
    const float size = static_cast<float>(t.fontSize) * pixelScale;
    if (!(size >= 1.0f))
        return;
    const Vec4 colour = t.drawn_color();
    if (colour.w <= 0.0f)
        return;
    ImFont* font = FontAtlas::instance().font(t.font, size);
    if (!font)
        return;
    const float spacing = std::isfinite(t.lineSpacing) ? std::max(t.lineSpacing, 0.0f) : 1.0f;
    const float advance = size * 1.15f * spacing;
    const float width = r.size().x;
    const float fontScale = size / font->FontSize;

    std::vector<Line> lines;
    const char* p = t.text.data();
    const char* end = p + t.text.size();
    while (p <= end) {
        const char* nl = std::find(p, end, '\n');
        const char* paraEnd = nl;
        if (paraEnd > p && paraEnd[-1] == '\r')
            --paraEnd;
        const char* s = p;
        if (!t.wrap || width <= 0.0f) {
            lines.push_back({s, paraEnd, font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, paraEnd).x});
        } else {
            do {
                const char* brk = font->CalcWordWrapPositionA(fontScale, s, paraEnd, width);
                if (brk <= s)
                    brk = std::min(paraEnd, s + 1);  // one character at least
                lines.push_back({s, brk, font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, brk).x});
                s = brk;
                while (s < paraEnd && (*s == ' ' || *s == '\t'))
                    ++s;  // a wrapped line starts at a word
            } while (s < paraEnd);
        }
        if (nl == end)
            break;
        p = nl + 1;
    }

    const float blockH = (static_cast<float>(lines.size()) - 1.0f) * advance + size;
    const float x0 = r.min.x, x1 = r.max.x;
    const float top = screenH - r.max.y, bottom = screenH - r.min.y;
    const int a = static_cast<int>(t.alignment);
    const int row = a / 3, col = a % 3;
    float y = row == 0 ? top : row == 1 ? top + ((bottom - top) - blockH) * 0.5f : bottom - blockH;
    const ImU32 c = to_imgui(colour);
    for (const Line& line : lines) {
        const float x = col == 0   ? x0
                        : col == 1 ? x0 + ((x1 - x0) - line.width) * 0.5f
                                   : x1 - line.width;
        if (line.end > line.begin)
            dl->AddText(font, size, ImVec2(x, y), c, line.begin, line.end);
        y += advance;
    }
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
    // Scripted taps find their control on the canvases.
    InputScript::set_tap_locator(ui_screen_center);
}

UiSystem::~UiSystem() {
    shutdown_graphics();
}

// ---- events ----

void UiSystem::collect(std::vector<Item>& items) {
    // Buffers are kept between frames: a steady frame allocates nothing here.
    items.clear();
    Canvas::canvases_of(world_, roots_);
    std::erase_if(roots_, [](const Canvas* c) { return !c->is_root(); });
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

// ---- drawing ----

bool UiSystem::init_graphics(const char* glslVersion, bool drawOnRender) {
    drawOnRender_ = drawOnRender;
    if (graphicsReady_)
        return true;
    if (!g_context) {
        IMGUI_CHECKVERSION();
        g_context = ImGui::CreateContext(FontAtlas::instance().atlas());
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing written next to the game
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
    }
    ImGui::SetCurrentContext(g_context);
    if (!ImGui_ImplOpenGL3_Init(glslVersion)) {
        log("UI: the OpenGL backend of Dear ImGui did not start ({})", glslVersion);
        return false;
    }
    g_uploadedGeneration = -1;
    graphicsReady_ = true;
    return true;
}

void UiSystem::shutdown_graphics() {
    if (!graphicsReady_)
        return;
    ImGui::SetCurrentContext(g_context);
    ImGui_ImplOpenGL3_Shutdown();
    for (const Sprite* s : g_uploadedSprites) {
        GLuint tex = s->texture;
        glDeleteTextures(1, &tex);
        s->texture = 0;
    }
    g_uploadedSprites.clear();
    g_uploadedGeneration = -1;
    graphicsReady_ = false;
}

void UiSystem::render() {
    if (drawOnRender_)
        draw();
}

void UiSystem::draw() {
    if (!graphicsReady_)
        return;
    collect(items_);
    itemsDirty_ = false;
    FontAtlas& atlas = FontAtlas::instance();
    for (const Item& item : items_)
        if (auto* t = dynamic_cast<const Text*>(item.graphic))
            atlas.request(t->text);
    for (const ImmediateButton& b : immediateNow_)
        atlas.request(b.label);
    if (atlas.dirty() || atlas.generation() == 0)
        atlas.build();

    ImGui::SetCurrentContext(g_context);
    ImGuiIO& io = ImGui::GetIO();
    const float w = static_cast<float>(std::max(world_.input().screen_width, 1));
    const float h = static_cast<float>(std::max(world_.input().screen_height, 1));
    io.DisplaySize = ImVec2(w, h);
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    io.DeltaTime = std::max(world_.time().unscaled_delta(), 1.0f / 1000.0f);
    ImGui_ImplOpenGL3_NewFrame();
    if (g_uploadedGeneration != atlas.generation()) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        g_uploadedGeneration = atlas.generation();
    }
    ImGui::NewFrame();
    draw_items(items_);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UiSystem::draw_items(const std::vector<Item>& items) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float h = static_cast<float>(world_.input().screen_height);
    for (const Item& item : items) {
        const UiRect& r = item.rect;
        const ImVec2 p0(r.min.x, h - r.max.y), p1(r.max.x, h - r.min.y);
        if (auto* image = dynamic_cast<const Image*>(item.graphic)) {
            const Vec4 colour = image->drawn_color();
            if (colour.w <= 0.0f)
                continue;
            const unsigned tex = image->sprite ? sprite_texture(*image->sprite) : 0;
            if (tex)
                dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), p0, p1,
                             ImVec2(0, 0), ImVec2(1, 1), to_imgui(colour));
            else
                dl->AddRectFilled(p0, p1, to_imgui(colour));
        } else if (auto* text = dynamic_cast<const Text*>(item.graphic)) {
            draw_text(dl, *text, r, item.pixelScale, h);
        }
    }
    // Immediate-mode buttons, above every canvas, in Dear ImGui's own button colours.
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const ImmediateButton& b : immediateNow_) {
        bool held = false;
        for (const auto& [id, hold] : holds_)
            held = held || hold.immediate == b.label;
        const ImVec2 p0(b.rect.x, b.rect.y), p1(b.rect.x + b.rect.width, b.rect.y + b.rect.height);
        dl->AddRectFilled(
            p0, p1,
            ImGui::GetColorU32(style.Colors[held ? ImGuiCol_ButtonActive : ImGuiCol_Button]),
            style.FrameRounding);
        ImFont* font = FontAtlas::instance().font(Font::Sans, 14.0f);
        const float size = std::min(14.0f, b.rect.height * 0.8f);
        const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, b.label.c_str());
        dl->AddText(
            font, size,
            ImVec2(p0.x + (b.rect.width - ts.x) * 0.5f, p0.y + (b.rect.height - ts.y) * 0.5f),
            ImGui::GetColorU32(style.Colors[ImGuiCol_Text]), b.label.c_str());
    }
}

}  // namespace eng
