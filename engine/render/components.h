#pragma once
// What the renderer draws, as components on scene objects. None of these needs GL: game code
// uses them the same way in headless runs, where nothing is drawn.
//
// An object's forward axis (+Z) is the direction a camera looks and a directional light shines;
// +Y is up, +X right.

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh.h"
#include "engine/render/surface.h"

namespace eng {

class Renderer;

namespace detail {
template <class T>
struct RenderList;
// Tells the world's renderer, if it has one, that a drawable became active or stopped being so.
template <class T>
void track_render(T& component, bool active);
}  // namespace detail

// Base of every drawable: it tells the world's renderer when it becomes active and when it
// stops being so, so the renderer never walks the scene to find what to draw.
template <class Self>
class Drawable : public Component {
public:
    void on_enable() override { detail::track_render(static_cast<Self&>(*this), true); }
    void on_disable() override { detail::track_render(static_cast<Self&>(*this), false); }

private:
    template <class>
    friend struct detail::RenderList;
    int renderSlot_ = -1;
};

// A perspective camera at its object's position looking along the object's forward axis.
class Camera : public Drawable<Camera> {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Vec4 backgroundColor{0.01f, 0.012f, 0.025f, 1.0f};
    bool starfield = true;  // draw the star sky behind everything
    int depth = 0;          // of several enabled cameras, the one with the highest depth renders

    // Screen size in pixels: the window's when a renderer runs, else the input state's.
    Vec2 screen_size() const;
    // x and y in pixels from the bottom-left of the screen; z is the distance in front of the
    // camera along its forward axis, negative for a point behind it (whose x and y are then
    // mirrored, as a projection does). Never NaN for finite input.
    Vec3 world_to_screen_point(const Vec3& worldPoint) const;
    // World to camera space: +Z ahead, +Y up, +X right.
    Mat4 view_matrix() const;
    // Camera space to GL clip space for a width / height ratio.
    Mat4 projection_matrix(float aspect) const;

    // The enabled camera with the highest depth (on a tie, the first in the scene's order), or
    // none.
    static Camera* main(const World& world);

    void awake() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        d.field("fieldOfView", &Camera::fieldOfView);
        d.field("nearClipPlane", &Camera::nearClipPlane);
        d.field("farClipPlane", &Camera::farClipPlane);
        d.field("backgroundColor", &Camera::backgroundColor);
        d.field("starfield", &Camera::starfield);
        d.field("depth", &Camera::depth);
    }
};

// Draws one of the procedural meshes with its object's transform. Disable the component to
// hide the mesh.
//
// A mesh with a `surface` other than "none" is drawn as a world: the renderer makes its ground
// from the surface fields the first time it draws that description (see surface.h; nothing is
// made in headless runs), lights it with sunlit colours that never burn to white (only open
// water glints), and gives a sphere a perfectly round, smooth shading at every size. The poles
// lie on the mesh's local Y axis. A scene object of a planet, for example:
//
//   {"type": "MeshRenderer", "mesh": "sphere", "surface": "terran", "surfaceSeed": 3,
//    "seaColor": [0.04, 0.15, 0.42, 1], "landColor": [0.2, 0.42, 0.15, 1],
//    "highlandColor": [0.52, 0.45, 0.32, 1], "iceColor": [0.93, 0.95, 1, 1],
//    "seaLevel": 0.62, "iceCaps": 0.05, "relief": 0.5,
//    "atmosphere": 0.04, "atmosphereColor": [0.35, 0.6, 1, 1]}
//
// Kinds: "terran" (continents, coasts, mountains, snow), "desert" (dunes, mesas, a few lakes),
// "ice" (cracked ice, open leads of water), "rocky" (mottled rock, dark lowland plains; for
// moons and rocks, usually with craters), "gas" (bands of landColor and highlandColor, a storm
// of seaColor; no sea, craters or relief). `color` tints the whole surface.
class MeshRenderer : public Drawable<MeshRenderer> {
public:
    MeshShape mesh = MeshShape::Sphere;
    Vec4 color{1.0f};     // albedo; the texture, if any, is multiplied by it
    Vec4 emission{0.0f};  // rgb added after lighting (feeds bloom); alpha unused
    std::string texture;  // PNG file below the content folder; "" for none
    // Size of the mesh in the object's frame, so a body's mesh can match its collider
    // without scaling the object (a sphere of radius 20 is meshScale 40).
    Vec3 meshScale{1.0f};

    SurfaceKind surface = SurfaceKind::None;
    int surfaceSeed = 1;                            // another seed, another world of the same kind
    Vec4 seaColor{0.04f, 0.15f, 0.42f, 1.0f};       // water; rocky: lowland plains; gas: the storm
    Vec4 landColor{0.2f, 0.42f, 0.15f, 1.0f};       // lowland; gas: the dark belts
    Vec4 highlandColor{0.52f, 0.45f, 0.32f, 1.0f};  // mountains, dry land; gas: light zones
    Vec4 iceColor{0.93f, 0.95f, 1.0f, 1.0f};        // polar caps and snow
    float seaLevel = 0.6f;  // fraction of the surface under water (rocky: dark plains), 0..1
    float iceCaps = 0.06f;  // fraction of the surface under polar ice, 0..1
    float relief = 0.5f;    // shading of mountains and craters, 0 (flat) .. 1
    int craters = 0;        // 0..400
    // Air: a soft glow along the sunlit limb, `atmosphere` radii thick (0, the default, is
    // airless: no glow); atmosphereColor is the glow's colour at its brightest.
    float atmosphere = 0.0f;
    Vec4 atmosphereColor{0.35f, 0.6f, 1.0f, 1.0f};

    // The surface fields as one description (values out of range are clamped when used).
    SurfaceDesc surface_desc() const;
    // Why a texture path is refused: absolute, or climbing out of the content folder with "..";
    // empty for "" (none) and for a path below the folder.
    static std::string check_texture_path(const std::string& path);

    template <class D>
    static void describe(D& d) {
        d.field("mesh", &MeshRenderer::mesh);
        d.field("color", &MeshRenderer::color);
        d.field("emission", &MeshRenderer::emission);
        d.field("texture", &MeshRenderer::texture, &check_texture_path);
        d.field("meshScale", &MeshRenderer::meshScale);
        d.field("surface", &MeshRenderer::surface);
        d.field("surfaceSeed", &MeshRenderer::surfaceSeed);
        d.field("seaColor", &MeshRenderer::seaColor);
        d.field("landColor", &MeshRenderer::landColor);
        d.field("highlandColor", &MeshRenderer::highlandColor);
        d.field("iceColor", &MeshRenderer::iceColor);
        d.field("seaLevel", &MeshRenderer::seaLevel);
        d.field("iceCaps", &MeshRenderer::iceCaps);
        d.field("relief", &MeshRenderer::relief);
        d.field("craters", &MeshRenderer::craters);
        d.field("atmosphere", &MeshRenderer::atmosphere);
        d.field("atmosphereColor", &MeshRenderer::atmosphereColor);
    }
};

enum class LightType { Directional, Point };

// A directional light shines along its object's forward axis (the brightest enabled one is
// the sun); a point light lights what lies within `range` of it. Disabling switches it off.
class Light : public Drawable<Light> {
public:
    LightType type = LightType::Point;
    Vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // point lights only

    template <class D>
    static void describe(D& d) {
        d.field("lightType", &Light::type);  // "type" names the component in a scene file
        d.field("color", &Light::color);
        d.field("intensity", &Light::intensity);
        d.field("range", &Light::range);
    }
};

// Screen-space flare sprites on the line from the flare's object (on screen) through the
// centre of the screen. Intensity 0 draws nothing; 1 is the authored look; larger is brighter
// and bigger. The game fades it (say, while a planet hides the sun).
class LensFlare : public Drawable<LensFlare> {
public:
    float intensity = 1.0f;
    Vec4 color{1.0f, 0.95f, 0.85f, 1.0f};
    float size = 1.0f;  // scale of every sprite; 1 makes the main glow a fifth of the screen high

    template <class D>
    static void describe(D& d) {
        d.field("intensity", &LensFlare::intensity);
        d.field("color", &LensFlare::color);
        d.field("size", &LensFlare::size);
    }
};

// Post effects of the scene. The first active volume applies.
class PostVolume : public Drawable<PostVolume> {
public:
    bool bloomActive = true;
    float bloomThreshold = 0.8f;  // brightness (0..1) above which a pixel glows
    float bloomIntensity = 1.0f;

    template <class D>
    static void describe(D& d) {
        d.field("bloomActive", &PostVolume::bloomActive);
        d.field("bloomThreshold", &PostVolume::bloomThreshold);
        d.field("bloomIntensity", &PostVolume::bloomIntensity);
    }
};

}  // namespace eng
