/*
 * Turns the UI system's collected items into one Dear ImGui frame and has the OpenGL backend draw
 * it. init_graphics has to succeed before draw does anything. A draw collects the items, requests
 * their glyphs, rebuilds the atlas and its texture if needed, and then draw_items adds images and
 * texts from back to front, with immediate-mode buttons on top. Item rects have y up while ImGui's
 * y runs down, so they are flipped by the screen height on the way. shutdown_graphics needs the GL
 * context current, since it deletes textures.
 */
#include <imgui.h>
#include <stb_image.h>
#include "engine/render/private/gl_api.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "backends/imgui_impl_opengl3.h"
#include "engine/core/beside.h"
#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/ui/private/ui_drawing.h"
#include "engine/ui/ui_system.h"

namespace eng {

namespace {

// Clamping leaves a NaN as it is and converting one to int is undefined, so non-finite channels
// become 0 first. The rest round to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
ImU32 to_imgui(const Vec4& c) {
    auto ch = [](float v) {
        return static_cast<int>(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f +
                                0.5f);
    };
    return IM_COL32(ch(c.x), ch(c.y), ch(c.z), ch(c.w));
}

// A slice of the text's own bytes, so it is valid only while that string is unchanged; the width
// is in pixels at the drawn size.
struct Line {
    const char* begin;
    const char* end;
    float width;
};

void draw_text(ImDrawList* dl, const FontAtlas& fonts, const Text& t, const UiRect& r,
               float pixelScale, float screenH) {
    if (t.text.empty())
        return;
    const float size = static_cast<float>(t.fontSize) * pixelScale;
    // Written as a negated test so that a NaN size is turned away too.
    if (!(size >= 1.0f))
        return;
    const Vec4 colour = t.drawn_color();
    if (colour.w <= 0.0f)
        return;
    ImFont* font = fonts.font(t.font, size);
    if (!font)
        return;
    // A spacing that is not finite counts as 1, and a negative one as 0, which puts all lines on
    // top of each other.
    const float spacing = std::isfinite(t.lineSpacing) ? std::max(t.lineSpacing, 0.0f) : 1.0f;
    const float advance = size * Text::kLineAdvance * spacing;
    const float width = r.size().x;
    // The wrap call takes a scale relative to the font's own size, where the measuring and drawing
    // calls take the size in pixels.
    const float fontScale = size / font->FontSize;

    std::vector<Line> lines;
    const char* p = t.text.data();
    const char* end = p + t.text.size();
    // The end itself is included so that a final newline opens one more, empty line: "a\n" gives
    // two lines.
    while (p <= end) {
        const char* nl = std::find(p, end, '\n');
        const char* paraEnd = nl;
        if (paraEnd > p && paraEnd[-1] == '\r')
            --paraEnd;
        const char* s = p;
        // With no width to wrap in, paragraphs stay whole instead of breaking after each
        // character.
        if (!t.wrap || width <= 0.0f) {
            lines.push_back({s, paraEnd, font->CalcTextSizeA(size, FLT_MAX, 0.0f, s, paraEnd).x});
        } else {
            // The body runs at least once, so an empty paragraph still adds a line and keeps its
            // height.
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

    // The last line counts with its size and not its advance: three lines of size 20 with an
    // advance of 24 take 2 * 24 + 20 = 68 pixels.
    const float blockH = (static_cast<float>(lines.size()) - 1.0f) * advance + size;
    const float x0 = r.min.x, x1 = r.max.x;
    const float top = screenH - r.max.y, bottom = screenH - r.min.y;
    // The alignment's value is read as a cell of a 3 by 3 grid, row by row: 5 gives row 1 and
    // column 2, centred vertically at the right edge.
    const int a = static_cast<int>(t.alignment);
    const int row = a / 3, col = a % 3;
    float y = row == 0 ? top : row == 1 ? top + ((bottom - top) - blockH) * 0.5f : bottom - blockH;
    const ImU32 c = to_imgui(colour);
    for (const Line& line : lines) {
        const float x = col == 0   ? x0
                        : col == 1 ? x0 + ((x1 - x0) - line.width) * 0.5f
                                   : x1 - line.width;
        // Empty lines draw nothing but still move y down.
        if (line.end > line.begin)
            dl->AddText(font, size, ImVec2(x, y), c, line.begin, line.end);
        y += advance;
    }
}

}  // namespace

// ---- what a UI system draws with ----

UiDrawing::UiDrawing() {
    IMGUI_CHECKVERSION();
    // The calls below act on the current context, so the new one is made current for them and the
    // caller's is put back afterwards.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context = ImGui::CreateContext(fonts.atlas());
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written next to the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::SetCurrentContext(previous);
}

UiDrawing::~UiDrawing() {
    // The context does not own the atlas it was given: the atlas goes after it.
    if (context)
        ImGui::DestroyContext(context);
}

unsigned UiDrawing::texture_of(const Sprite& s) {
    stage_memory::Outside outside;  // the drawing's textures outlive any stage
    SpriteTexture& entry = textures[&s];
    // A failed entry returns its 0 here, so a bad picture costs one read and one log line, not one
    // per frame. A fresh entry has neither texture nor failure and goes on to be read.
    if (entry.path == s.path && (entry.texture || entry.failed))
        return entry.texture;
    if (entry.texture) {
        // A new sprite at the address of a gone one: its picture may differ.
        GLuint old = entry.texture;
        glDeleteTextures(1, &old);
    }
    // Also clears the deleted texture's name, which would otherwise be handed out again if the
    // read below fails.
    entry = SpriteTexture{s.path};
    int w = 0, h = 0, n = 0;
    std::string bytes, error;
    // Four channels are requested whatever the file holds, to match the RGBA upload below. A file
    // that cannot be read and one that cannot be decoded both end as null.
    unsigned char* pixels =
        read_regular_file(s.path, kMaxContentFileBytes, bytes, error)
            ? stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                    static_cast<int>(bytes.size()), &w, &h, &n, 4)
            : nullptr;
    if (!pixels) {
        log("UI sprite '{}' could not be read from {}{}", s.name, s.path,
            error.empty() ? "" : " (" + error + ")");
        entry.failed = true;
        return 0;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Only level 0 is uploaded, and GL's default minifying filter needs mipmaps: without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    stbi_image_free(pixels);
    entry.texture = tex;
    return tex;
}

// Failed entries are forgotten as well, so after a restart of the graphics their files are tried
// again.
void UiDrawing::release_textures() {
    for (auto& [sprite, entry] : textures) {
        GLuint tex = entry.texture;
        if (tex)
            glDeleteTextures(1, &tex);
    }
    textures.clear();
}

// ---- drawing ----

bool UiSystem::init_graphics(const char* glslVersion, bool drawOnRender) {
    // Stored before the early return, so a repeated call can still change it.
    drawOnRender_ = drawOnRender;
    if (graphicsReady_)
        return true;
    // shutdown_graphics keeps the drawing, so a later start reuses its context and glyph atlas.
    if (!drawing_) {
        stage_memory::Outside outside;  // GL and glyphs: kept whatever a stage does
        drawing_ = std::make_unique<UiDrawing>();
    }
    ImGui::SetCurrentContext(drawing_->context);
    if (!ImGui_ImplOpenGL3_Init(glslVersion)) {
        log("UI: the OpenGL backend of Dear ImGui did not start ({})", glslVersion);
        return false;
    }
    // No atlas generation is expected to be -1, so the next draw uploads the font texture to the
    // new backend.
    drawing_->uploadedGeneration = -1;
    graphicsReady_ = true;
    return true;
}

void UiSystem::shutdown_graphics() {
    if (!graphicsReady_)
        return;
    ImGui::SetCurrentContext(drawing_->context);
    ImGui_ImplOpenGL3_Shutdown();
    drawing_->release_textures();
    drawing_->uploadedGeneration = -1;
    graphicsReady_ = false;
}

void UiSystem::render() {
    if (drawOnRender_)
        draw();
}

void UiSystem::draw() {
    if (!graphicsReady_)
        return;
    {
        // The list of what is drawn is the UI system's, and grows beside it (in the stage's
        // memory for an engine's UI); the drawing itself is no part of any stage.
        AllocateBeside beside(this);
        collect(items_);
        itemsDirty_ = false;
    }
    stage_memory::Outside outside;
    UiDrawing& d = *drawing_;
    FontAtlas& atlas = d.fonts;
    // All texts are requested before the build, because ImGui locks the atlas between NewFrame and
    // Render.
    for (const Item& item : items_)
        if (item.kind == Kind::Text)
            atlas.request(static_cast<const Text*>(item.graphic)->text);
    for (const ImmediateButton& b : immediateNow_)
        atlas.request(b.label);
    // Generation 0 forces a first build even with no text to show: NewFrame needs a built atlas.
    if (atlas.dirty() || atlas.generation() == 0)
        atlas.build();

    ImGui::SetCurrentContext(d.context);
    ImGuiIO& io = ImGui::GetIO();
    const float w = static_cast<float>(std::max(world_.input().screen_width, 1));
    const float h = static_cast<float>(std::max(world_.input().screen_height, 1));
    io.DisplaySize = ImVec2(w, h);
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui requires a time step above zero, so a paused or first frame counts as one millisecond.
    io.DeltaTime = std::max(world_.time().unscaled_delta(), 1.0f / 1000.0f);
    ImGui_ImplOpenGL3_NewFrame();
    // The backend does not notice a rebuilt atlas by itself; with the old texture, the new glyph
    // coordinates would point at the wrong pixels.
    if (d.uploadedGeneration != atlas.generation()) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        d.uploadedGeneration = atlas.generation();
    }
    ImGui::NewFrame();
    draw_items(items_);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

namespace {
// An image's shape in its rect (ImGui's corners: p0 top-left, p1 bottom-right, y down).
void draw_shape(ImDrawList* dl, const Image& image, ImVec2 p0, ImVec2 p1, ImU32 colour) {
    // Half the shorter side keeps rings and arrows undistorted: a 200 by 100 rect gives a radius
    // of 50 around its centre.
    const ImVec2 c((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f);
    const float radius = std::min(p1.x - p0.x, p1.y - p0.y) * 0.5f;
    switch (image.shape) {
        case ImageShape::Rectangle:
            dl->AddRectFilled(p0, p1, colour);
            return;
        case ImageShape::Ring: {
            const float f =
                std::isfinite(image.outline) ? std::clamp(image.outline, 0.0f, 1.0f) : 0.15f;
            // The outline is a fraction of the diameter, at least one pixel thick. ImGui centres
            // the stroke on the circle, so the radius is pulled in by half of it: radius 50 and
            // outline 0.15 give a thickness of 15, drawn at 42.5 to end at 50.
            const float thickness = std::max(1.0f, 2.0f * radius * f);
            if (radius > thickness * 0.5f)
                dl->AddCircle(c, radius - thickness * 0.5f, colour, 0, thickness);
            return;
        }
        case ImageShape::Arrow: {
            const float a = std::isfinite(image.angle) ? image.angle * 0.017453292f : 0.0f;
            // Angle 0 points right and 90 degrees gives (0, -1), which is up on the screen.
            const ImVec2 d(std::cos(a), -std::sin(a));  // y down on the screen
            const ImVec2 n(-d.y, d.x);
            const ImVec2 tip(c.x + d.x * radius, c.y + d.y * radius);
            const ImVec2 back(c.x - d.x * radius * 0.7f, c.y - d.y * radius * 0.7f);
            const float half = radius * 0.5f;  // slender, so the tip reads at a glance
            dl->AddTriangleFilled(tip, ImVec2(back.x + n.x * half, back.y + n.y * half),
                                  ImVec2(back.x - n.x * half, back.y - n.y * half), colour);
            return;
        }
    }
}
}  // namespace

void UiSystem::draw_items(const std::vector<Item>& items) {
    UiDrawing& d = *drawing_;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float h = static_cast<float>(world_.input().screen_height);
    for (const Item& item : items) {
        const UiRect& r = item.rect;
        // With a screen height of 1080, a rect from y 100 to 200 spans 880 to 980 here.
        const ImVec2 p0(r.min.x, h - r.max.y), p1(r.max.x, h - r.min.y);
        if (item.kind == Kind::Image) {
            const auto* image = static_cast<const Image*>(item.graphic);
            const Vec4 colour = image->drawn_color();
            // Tested before texture_of, so an invisible image does not load its picture.
            if (colour.w <= 0.0f)
                continue;
            // 0 stands for both no sprite and an unreadable one; either way the image falls back
            // to its plain shape.
            const unsigned tex = image->sprite ? d.texture_of(*image->sprite) : 0;
            if (tex)
                dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), p0, p1,
                             ImVec2(0, 0), ImVec2(1, 1), to_imgui(colour));
            else
                draw_shape(dl, *image, p0, p1, to_imgui(colour));
        } else if (item.kind == Kind::Text) {
            // The scale turns the font size into pixels: 20 at a scale of 1.5 is drawn at 30.
            draw_text(dl, d.fonts, *static_cast<const Text*>(item.graphic), r, item.pixelScale, h);
        }
    }
    // Immediate-mode buttons, above every canvas, in Dear ImGui's own button colours.
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const ImmediateButton& b : immediateNow_) {
        bool held = false;
        // Matched by label, as that is what a hold keeps of an immediate-mode button.
        for (const auto& [id, hold] : holds_)
            held = held || hold.immediate == b.label;
        // These rects already have y down, so they are not flipped.
        const ImVec2 p0(b.rect.x, b.rect.y), p1(b.rect.x + b.rect.width, b.rect.y + b.rect.height);
        dl->AddRectFilled(
            p0, p1,
            ImGui::GetColorU32(style.Colors[held ? ImGuiCol_ButtonActive : ImGuiCol_Button]),
            style.FrameRounding);
        ImFont* font = d.fonts.font(Font::Sans, 14.0f);
        if (!font)
            continue;  // no font files: the button shows without its label
        // A low button shrinks its label to fit: a height of 10 gives 8 pixels.
        const float size = std::min(14.0f, b.rect.height * 0.8f);
        const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, b.label.c_str());
        dl->AddText(
            font, size,
            ImVec2(p0.x + (b.rect.width - ts.x) * 0.5f, p0.y + (b.rect.height - ts.y) * 0.5f),
            ImGui::GetColorU32(style.Colors[ImGuiCol_Text]), b.label.c_str());
    }
}

}  // namespace eng
