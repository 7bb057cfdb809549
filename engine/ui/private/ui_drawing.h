#pragma once
// What one UI system draws with: its own Dear ImGui context over its own glyph atlas, and the
// GL textures of the sprites it has drawn. Made when the UI system starts drawing, freed with
// it; nothing here is shared with another UI system.

#include <map>
#include <string>

#include "engine/ui/private/font_atlas.h"

struct ImGuiContext;

namespace eng {

struct Sprite;

struct UiDrawing {
    UiDrawing();
    ~UiDrawing();
    UiDrawing(const UiDrawing&) = delete;
    UiDrawing& operator=(const UiDrawing&) = delete;

    // The sprite's texture, read from its file on first use; 0 (logged once) if it cannot be.
    // Needs the GL context current.
    unsigned texture_of(const Sprite& sprite);
    // Deletes every texture made so far (the GL context must still be current).
    void release_textures();

    struct SpriteTexture {
        std::string path;  // the picture it was made from
        unsigned texture = 0;
        bool failed = false;
    };

    FontAtlas fonts;  // declared first: the context draws with it and goes before it
    ImGuiContext* context = nullptr;
    bool backendStarted = false;
    int uploadedGeneration = -1;  // the atlas generation the font texture holds
    // By sprite: a sprite lives as long as its content library, and a later sprite may take the
    // address of a gone one, so an entry is only reused for the same picture.
    std::map<const Sprite*, SpriteTexture> textures;
};

}  // namespace eng
