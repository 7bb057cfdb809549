#include "engine/render/components.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/render/renderer.h"

namespace eng {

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
    Camera* best = nullptr;
    for (Camera* c : world.find_components<Camera>())
        if (c->is_active_and_enabled() && (!best || c->depth > best->depth))
            best = c;
    return best;
}

}  // namespace eng
