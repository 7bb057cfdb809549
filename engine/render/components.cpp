#include "engine/render/components.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/beside.h"
#include "engine/core/world.h"
#include "engine/io/files.h"
#include "engine/render/renderer.h"

namespace eng {

bool world_is_drawn(const World& world) {
    const RenderSettings* settings = world.service<RenderSettings>();
    return !settings || settings->drawn;
}

Vec2 Camera::screen_size() const {
    if (const Renderer* r = world().service<Renderer>())
        return {static_cast<float>(std::max(r->screen_width(), 1)),
                static_cast<float>(std::max(r->screen_height(), 1))};
    const InputState& input = world().input();
    return {static_cast<float>(std::max(input.screen_width, 1)),
            static_cast<float>(std::max(input.screen_height, 1))};
}

Mat4 Camera::view_matrix() const {
    const GameObject& o = game_object();
    const Quat inverse = glm::conjugate(glm::normalize(o.rotation()));
    return glm::mat4_cast(inverse) * glm::translate(Mat4(1.0f), -o.position());
}

Mat4 Camera::projection_matrix(float aspect) const {
    // Guard every input: a bad scene value must not put NaN into the picture.
    const float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 0.01f, 179.0f) : 60.0f;
    const float n = std::isfinite(nearClipPlane) ? std::max(nearClipPlane, 1e-4f) : 0.3f;
    float f = std::isfinite(farClipPlane) ? farClipPlane : 1000.0f;
    f = std::max(f, n * 1.001f);
    if (!(aspect > 0.0f) || !std::isfinite(aspect))
        aspect = 1.0f;
    // Left-handed: +Z into the screen maps to positive clip w.
    return glm::perspectiveLH_NO(fov * kDeg2Rad, aspect, n, f);
}

Vec3 Camera::world_to_screen_point(const Vec3& worldPoint) const {
    const Vec2 size = screen_size();
    const Vec4 clip = projection_matrix(size.x / size.y) * view_matrix() * Vec4(worldPoint, 1.0f);
    float w = clip.w;  // the distance along the camera's forward axis
    const float depth = w;
    if (std::abs(w) < 1e-6f)
        w = w < 0.0f ? -1e-6f : 1e-6f;
    const float x = (clip.x / w * 0.5f + 0.5f) * size.x;
    const float y = (clip.y / w * 0.5f + 0.5f) * size.y;
    return {x, y, depth};
}

namespace {
// Every awoken camera of a world, in the order they woke: without a renderer the main camera
// is picked from these rather than by walking the whole scene each time it is asked for (every
// frame, by the HUD's markers). A part of the world, with the lists the ordering walks.
struct WokenCameras {
    std::vector<Camera*> cameras;
    std::vector<const GameObject*> upA, upB;
};

// Whether `a` comes before `b` in a walk of the scene from its roots, children in order and
// components in order on one object: the order the scene search found them in.
bool found_first(const Camera& a, const Camera& b, WokenCameras& lists) {
    const GameObject* oa = &a.game_object();
    const GameObject* ob = &b.game_object();
    if (oa == ob) {
        for (const auto& c : oa->components()) {
            if (c.get() == &a)
                return true;
            if (c.get() == &b)
                return false;
        }
        return false;
    }
    // The two chains of ancestors, from the roots down, up to where they part.
    std::vector<const GameObject*>& upA = lists.upA;
    std::vector<const GameObject*>& upB = lists.upB;
    upA.clear(), upB.clear();
    for (const GameObject* o = oa; o; o = o->parent())
        upA.push_back(o);
    for (const GameObject* o = ob; o; o = o->parent())
        upB.push_back(o);
    size_t ia = upA.size(), ib = upB.size();
    while (ia > 0 && ib > 0 && upA[ia - 1] == upB[ib - 1])
        --ia, --ib;
    if (ia == 0)
        return true;  // a's object is above b's: visited first
    if (ib == 0)
        return false;
    const GameObject* parent = upA[ia - 1]->parent();
    const std::vector<GameObject*>& siblings =
        parent ? parent->children() : a.game_object().world().roots();
    for (const GameObject* o : siblings) {
        if (o == upA[ia - 1])
            return true;
        if (o == upB[ib - 1])
            return false;
    }
    return false;
}
}  // namespace

void Camera::awake() {
    World& w = world();
    AllocateBeside beside(&w);
    w.part<WokenCameras>().cameras.push_back(this);
}

void Camera::on_destroy() {
    if (WokenCameras* list = world().find_part<WokenCameras>())
        std::erase(list->cameras, this);
}

std::string MeshRenderer::check_texture_path(const std::string& path) {
    if (path.empty() || is_contained_path(path))
        return {};
    return "texture '" + path + "' is not a path below the content folder";
}

SurfaceDesc MeshRenderer::surface_desc() const {
    SurfaceDesc d;
    d.kind = surface;
    d.seed = surfaceSeed;
    d.sea = Vec3(seaColor);
    d.land = Vec3(landColor);
    d.highland = Vec3(highlandColor);
    d.ice = Vec3(iceColor);
    d.seaLevel = seaLevel;
    d.iceCaps = iceCaps;
    d.relief = relief;
    d.craters = craters;
    return d.sanitized();
}

Camera* Camera::main(const World& world) {
    if (const Renderer* r = world.service<Renderer>())
        return r->main_camera();
    WokenCameras* list = world.find_part<WokenCameras>();
    if (!list)
        return nullptr;
    AllocateBeside beside(&world);  // the ordering's lists grow beside the world
    Camera* best = nullptr;
    for (Camera* c : list->cameras) {
        if (!c->is_active_and_enabled())
            continue;
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && found_first(*c, *best, *list)))
            best = c;
    }
    return best;
}

}  // namespace eng
