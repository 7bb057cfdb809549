// The mesh pass: the frame's view and its culling planes, the starfield behind everything,
// and the opaque meshes drawn instanced (one batch per shape, level of detail and texture),
// lit by the sun, the ambient colour and the point lights nearest the camera. Meshes with a
// made surface are worlds: each is drawn on its own with the planet program and its surface's
// cube maps (adding the air in front of its ground), then the air beyond each outline.

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/render/private/renderer_impl.h"

namespace eng {

using detail::Batch;
using detail::GpuMesh;
using detail::Instance;
using detail::kStarCount;
using detail::Plane;

namespace {
// The light arrays are uploaded up to this length, so the shaders' arrays must hold at least as
// many.
constexpr int kMaxPointLights = 8;
}  // namespace

// Fills the camera state the rest of the frame reads: visible() tests against the planes and
// draw_meshes() uses the position, forward axis and matrices, so this has to run before them.
void Renderer::Impl::setup_view(const Camera& camera, int width, int height) {
    view = camera.view_matrix();
    projection = camera.projection_matrix(static_cast<float>(width) / static_cast<float>(height));
    viewProj = projection * view;
    const GameObject& o = camera.game_object();
    cameraPosition = o.position();
    const Quat r = glm::normalize(o.rotation());
    cameraForward = r * forward_axis();
    cameraRight = r * right_axis();
    cameraUp = r * up_axis();
    // Pixels that one world unit covers at depth 1; dividing by the depth gives its size farther
    // away. With projection[1][1] = 1 (a vertical view of 90 degrees) and height 1080 it is 540.
    pixelsPerUnitAtOne = projection[1][1] * static_cast<float>(height) * 0.5f;
    // Frustum planes from the combined matrix (rows of clip space), normalised.
    const Mat4 m = glm::transpose(viewProj);
    const Vec4 rows[4] = {m[0], m[1], m[2], m[3]};
    // A point is inside when x, y and z each lie between -w and w in clip space, so each plane is
    // row 3 plus or minus another row: left, right, bottom, top, near, far.
    const Vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                            rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length makes dot(n, p) + d a distance in world units, positive
        // inside, which visible() can compare with a radius.
        const float len = glm::length(Vec3(planes[i]));
        frustum[static_cast<size_t>(i)] = {Vec3(planes[i]) / len, planes[i].w / len};
    }
}

// Keeps a sphere unless it lies wholly behind one plane, so some that are just outside a corner of
// the view are still drawn. A NaN centre fails each comparison and counts as visible, which is why
// draw_meshes() tests for finite positions first.
bool Renderer::Impl::visible(const Vec3& centre, float radius) const {
    for (const Plane& p : frustum)
        if (glm::dot(p.n, centre) + p.d < -radius)
            return false;
    return true;
}

void Renderer::Impl::draw_sky(const Camera& camera, float renderScale) {
    if (!camera.starfield)
        return;
    // Without the view's translation the stars turn with the camera but come no nearer as it
    // moves.
    Mat4 rotationOnly = view;
    rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const Mat4 m = projection * rotationOnly;
    // With no depth test and no depth writes, whatever is drawn afterwards covers the stars.
    // draw_meshes() sets its own depth and blend state before it draws.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram);
    glUniformMatrix4fv(skyViewProj, 1, GL_FALSE, &m[0][0]);
    glUniform1f(skyPointSize, std::max(1.0f, 1.6f * renderScale));
    glBindVertexArray(skyVao);
    glDrawArrays(GL_POINTS, 0, kStarCount);
    stats.drawCalls++;
}

namespace {

void fill_instance(Instance& inst, const Mat4& model, const Mat3& linear, const Vec4& color,
                   const Vec4& emission) {
    std::copy_n(&model[0][0], 16, inst.model);
    // The inverse transpose keeps normals perpendicular to a surface that is stretched unevenly.
    // It divides by the determinant, so draw_meshes() skips matrices with a near-zero one before
    // calling this.
    const Mat3 normal = glm::inverseTranspose(linear);
    std::copy_n(&normal[0][0], 9, inst.normal);
    std::copy_n(&color.x, 4, inst.color);
    std::copy_n(&emission.x, 4, inst.emission);
}

}  // namespace

// Works in steps that share one instance order: gather the visible meshes into batches and worlds,
// upload their instances as one buffer, then draw by walking the same lists with a running offset.
// A change of order in one step must be made in the others, or meshes would take each other's
// transforms.
void Renderer::Impl::draw_meshes(float ceiling) {
    for (Batch& b : batches)
        b.instances.clear();
    worlds.clear();
    for (MeshRenderer* r : lists().meshes.items) {
        const GameObject& o = r->game_object();
        // The scale multiplies on the right, so meshScale stretches the mesh along its own axes
        // before the object's transform applies.
        const Mat4 model = glm::scale(o.local_to_world(), r->meshScale);
        const Vec3 position(model[3]);
        if (!is_finite(position))
            continue;
        const Mat3 linear(model);
        // The determinant is the volume factor: a uniform scale of 0.001 gives 1e-9 and passes,
        // 0.00001 gives 1e-15 and is skipped.
        const float det = glm::determinant(linear);
        if (!std::isfinite(det) || std::abs(det) < 1e-12f)
            continue;  // no size, nothing to see
        // The longest axis sets the culling radius: a box scaled by 1, 2 and 4 gets 0.866 * 4 =
        // 3.46.
        const float scale =
            std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        const float radius = mesh_bounding_radius(r->mesh) * scale;
        const bool isWorld = r->surface != SurfaceKind::None;
        const float smallest =
            std::min({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        // A sphere is traced exactly when it is round (not stretched along an axis).
        const bool sphere = r->mesh == MeshShape::Sphere && smallest > scale * 0.999f;
        // Air only around a round world, at most half a radius thick.
        const float air = isWorld && sphere && std::isfinite(r->atmosphere)
                              ? std::clamp(r->atmosphere, 0.0f, 0.5f)
                              : 0.0f;
        if (!visible(position, radius * (1.0f + air))) {
            stats.meshesCulled++;
            continue;
        }
        // The floor keeps the divisions by depth finite and positive when the centre is beside or
        // behind the camera. A sphere of radius 2 at depth 20, with 540 pixels per unit, covers 54
        // pixels and gets level 2.
        const float depth = std::max(glm::dot(position - cameraPosition, cameraForward), 1e-3f);
        const int lod = mesh_lod_for_size(r->mesh, radius * pixelsPerUnitAtOne / depth);
        const int key = detail::mesh_index(r->mesh, lod);
        if (isWorld) {
            detail::WorldDraw& w = worlds.emplace_back();
            w.mesh = key;
            SurfaceDesc desc = r->surface_desc();
            desc.rockShape = r->mesh == MeshShape::Rock;
            // The pointer is held until the draw loops below, so what surface() returns must stay
            // in place while later worlds ask for theirs.
            w.maps = &surface(desc);
            w.shaped = desc.rockShape;
            w.sphere = sphere;
            fill_instance(w.instance, model, linear, r->color, r->emission);
            w.centre = position;
            w.radius = radius;
            // Zero means no shell; the upload and both world loops test for it. With radius 100
            // and air 0.1 the shell has radius 110 and is drawn only from beyond 112.2.
            w.shell = 0.0f;
            // From inside the air (a camera skimming the ground) the shell is not drawn.
            if (air > 0.0f &&
                glm::length(cameraPosition - position) > radius * (1.0f + air) * 1.02f) {
                w.shell = radius * (1.0f + air);
                const Mat4 shellModel = glm::scale(model, Vec3(1.0f + air));
                fill_instance(w.shellInstance, shellModel, Mat3(shellModel), r->color, r->emission);
                w.shellMesh = detail::mesh_index(
                    MeshShape::Sphere,
                    mesh_lod_for_size(MeshShape::Sphere, w.shell * pixelsPerUnitAtOne / depth));
                const Vec4 c = glm::clamp(r->atmosphereColor, Vec4(0.0f), Vec4(1.0f));
                w.airColor = is_finite(Vec3(c)) ? Vec3(c) : Vec3(0.0f);
            }
            stats.meshesDrawn++;
            stats.worlds++;
            continue;
        }
        const GLuint tex = texture(r->texture);
        auto it = std::find_if(batches.begin(), batches.end(),
                               [&](const Batch& b) { return b.mesh == key && b.texture == tex; });
        if (it == batches.end()) {
            batches.push_back({key, tex, {}});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            it = batches.end() - 1;
        }
        Instance inst;
        fill_instance(inst, model, linear, r->color, r->emission);
        it->instances.push_back(inst);
        stats.meshesDrawn++;
    }

    stats.surfaces = static_cast<int>(surfaces.size());
    instanceUpload.clear();
    // Batches come first, then each world, followed by its shell if it has one. After 5 batched
    // instances, a world with a shell takes places 5 and 6, and the next world starts at 7.
    for (const Batch& b : batches)
        instanceUpload.insert(instanceUpload.end(), b.instances.begin(), b.instances.end());
    for (const detail::WorldDraw& w : worlds) {
        instanceUpload.push_back(w.instance);
        if (w.shell > 0.0f)
            instanceUpload.push_back(w.shellInstance);
    }
    if (instanceUpload.empty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceUpload.size() * sizeof(Instance)),
                 instanceUpload.data(), GL_STREAM_DRAW);

    // Lights: the brightest directional light is the sun; point lights nearest the camera.
    Vec3 sunDirection{0.0f, -1.0f, 0.0f}, sunColor{0.0f};
    // Starts below zero so that the first directional light with a positive intensity is taken; on
    // a tie the earlier one stays. With none, sunColor stays black.
    float sunIntensity = -1.0f;
    struct Point {
        Vec4 positionRange;
        Vec3 color;
        float distance;
    };
    std::vector<Point> points;
    for (Light* l : lists().lights.items) {
        if (!(l->intensity > 0.0f))
            continue;
        const GameObject& o = l->game_object();
        if (l->type == LightType::Directional) {
            if (l->intensity > sunIntensity) {
                sunIntensity = l->intensity;
                sunDirection = glm::normalize(o.rotation() * forward_axis());
                sunColor = Vec3(l->color) * l->intensity;
            }
        } else if (l->range > 0.0f) {
            const Vec3 p = o.position();
            // A point light whose range lies outside the view reaches nothing that is seen, so it
            // must not use up one of the eight places.
            if (!is_finite(p) || !visible(p, l->range))
                continue;
            points.push_back({Vec4(p, l->range), Vec3(l->color) * l->intensity,
                              glm::length(p - cameraPosition)});
        }
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.distance < b.distance; });
    const int pointCount = std::min(static_cast<int>(points.size()), kMaxPointLights);
    Vec4 pointPositionRange[kMaxPointLights];
    Vec3 pointColor[kMaxPointLights];
    for (int i = 0; i < pointCount; ++i) {
        pointPositionRange[i] = points[static_cast<size_t>(i)].positionRange;
        pointColor[i] = points[static_cast<size_t>(i)].color;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // left-handed meshes: clockwise seen from outside
    glUseProgram(meshProgram);
    glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(mu.cameraPosition, 1, &cameraPosition.x);
    glUniform3fv(mu.sunDirection, 1, &sunDirection.x);
    glUniform3fv(mu.sunColor, 1, &sunColor.x);
    glUniform3fv(mu.ambient, 1, &config.ambient.x);
    glUniform1i(mu.pointCount, pointCount);
    if (pointCount > 0) {
        glUniform4fv(mu.pointPositionRange, pointCount, &pointPositionRange[0].x);
        glUniform3fv(mu.pointColor, pointCount, &pointColor[0].x);
    }
    glUniform1i(mu.texture, 0);
    glActiveTexture(GL_TEXTURE0);

    // Binds a mesh's vertex array with the instance attributes starting at instance `first`.
    auto bind_mesh = [this](int meshKey, size_t first) -> const GpuMesh& {
        // Takes the key apart as shape * 8 + level, so a shape can have at most 8 levels; the
        // sphere has 6.
        const GpuMesh& m = mesh(static_cast<MeshShape>(meshKey / 8), meshKey % 8);
        glBindVertexArray(m.vao);
        // glVertexAttribPointer records the buffer bound at that moment, so instanceBuffer must be
        // bound before the pointers are set. The start goes into the pointers, so the draw calls
        // need no base instance.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const size_t base = first * sizeof(Instance);
        auto at = [base](size_t floats) {
            return reinterpret_cast<void*>(base + floats * sizeof(float));
        };
        constexpr GLsizei stride = sizeof(Instance);
        // A matrix takes one attribute per column. The offsets count floats: model from 0, normal
        // from 16, colour from 25, emission from 29. They must agree with the layout of Instance,
        // so a field moved there has to be moved here.
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(4 * c));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, at(16 + 3 * c));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(25));
        glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(29));
        return m;
    };

    size_t first = 0;
    for (const Batch& b : batches) {
        if (b.instances.empty())
            continue;
        const GpuMesh& m = bind_mesh(b.mesh, first);
        // Texture 0 means none: the white one is bound in its place and useTexture is set to 0.
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture);
        glUniform1f(mu.useTexture, b.texture ? 1.0f : 0.0f);
        const auto count = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
        stats.drawCalls++;
        stats.meshTriangles += m.triangles * count;
        // Counts the instances passed so far; after the loop it is where the worlds begin.
        first += b.instances.size();
    }

    if (!worlds.empty()) {
        glUseProgram(planetProgram);
        // Uniform values belong to a program, so the view and the lights are set again for this
        // one.
        glUniformMatrix4fv(pu.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3fv(pu.cameraPosition, 1, &cameraPosition.x);
        glUniform3fv(pu.sunDirection, 1, &sunDirection.x);
        glUniform3fv(pu.sunColor, 1, &sunColor.x);
        glUniform3fv(pu.ambient, 1, &config.ambient.x);
        glUniform1i(pu.pointCount, pointCount);
        if (pointCount > 0) {
            glUniform4fv(pu.pointPositionRange, pointCount, &pointPositionRange[0].x);
            glUniform3fv(pu.pointColor, pointCount, &pointColor[0].x);
        }
        glUniform1i(pu.albedo, 0);
        glUniform1i(pu.relief, 1);
        glUniform1f(pu.ceiling, ceiling);
        size_t at = first;
        for (const detail::WorldDraw& w : worlds) {
            const GpuMesh& m = bind_mesh(w.mesh, at);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_CUBE_MAP, w.maps->relief);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_CUBE_MAP, w.maps->albedo);
            glUniform1f(pu.sphere, w.sphere ? 1.0f : 0.0f);
            glUniform1f(pu.shaped, w.shaped ? 1.0f : 0.0f);
            glUniform1f(pu.inflate, w.sphere ? m.inflate : 1.0f);
            glUniform3fv(pu.centre, 1, &w.centre.x);
            glUniform1f(pu.radius, w.radius);
            glUniform1f(pu.shell, w.shell);
            glUniform3fv(pu.airColor, 1, &w.airColor.x);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
            stats.drawCalls++;
            stats.meshTriangles += m.triangles;
            // Steps over the shell's instance as well, which the air loop draws later.
            at += w.shell > 0.0f ? 2 : 1;
        }
        // The air: added over the worlds and whatever lies behind them, never written to
        // depth. Screen blending (1 - (1 - a)(1 - b)) keeps the limb from clipping to white.
        glUseProgram(airProgram);
        glUniformMatrix4fv(au.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        glUniform3fv(au.cameraPosition, 1, &cameraPosition.x);
        glUniform3fv(au.sunDirection, 1, &sunDirection.x);
        glEnable(GL_BLEND);
        // Gives air + behind * (1 - air): 0.5 over 0.8 makes 0.9, where plain adding would make
        // 1.3.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
        glDepthMask(GL_FALSE);
        // The shell's far side: the world in front hides it from the depth test before any
        // shading, so only the ring outside the outline costs anything.
        glCullFace(GL_FRONT);
        // Walks the same instances again, so a world without a shell must still move the offset
        // on.
        at = first;
        for (const detail::WorldDraw& w : worlds) {
            if (w.shell > 0.0f) {
                const GpuMesh& m = bind_mesh(w.shellMesh, at + 1);
                glUniform3fv(au.centre, 1, &w.centre.x);
                glUniform1f(au.radius, w.radius);
                glUniform1f(au.shell, w.shell);
                glUniform3fv(au.airColor, 1, &w.airColor.x);
                glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, 1);
                stats.drawCalls++;
                stats.meshTriangles += m.triangles;
            }
            at += w.shell > 0.0f ? 2 : 1;
        }
        // Puts back face culling, depth writes and blending as the opaque draws had them. The
        // texture units are cleared with unit 0 last, which leaves it active.
        glCullFace(GL_BACK);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    // Drop batches nobody used this frame, so the list does not grow with old textures.
    std::erase_if(batches, [](const Batch& b) { return b.instances.empty(); });
}

}  // namespace eng
