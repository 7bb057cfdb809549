#include "engine/render/renderer.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <map>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/particles.h"
#include "engine/render/shaders.h"
#include "engine/render/trail.h"
#include "engine/render/window.h"

namespace eng {

using Mat3 = glm::mat3;

namespace detail {

// The renderer's lists of active drawables. Each component knows its slot, so joining and
// leaving are constant time and the renderer never walks the scene.
template <class T>
struct RenderList {
    std::vector<T*> items;
    void add(T& c) {
        if (c.renderSlot_ >= 0)
            return;
        c.renderSlot_ = static_cast<int>(items.size());
        items.push_back(&c);
    }
    void remove(T& c) {
        const int slot = c.renderSlot_;
        if (slot < 0)
            return;
        T* last = items.back();
        items[static_cast<size_t>(slot)] = last;
        last->renderSlot_ = slot;
        items.pop_back();
        c.renderSlot_ = -1;
    }
    void reset() {
        for (T* c : items)
            c->renderSlot_ = -1;
        items.clear();
    }
};

}  // namespace detail

namespace {

constexpr int kMaxPointLights = 8;
constexpr int kStarCount = 1600;
// Trails: a point is kept when it lies this many pixels from the last kept one, coarser when
// all trails together would pass the budget (with the meshes of 1,000 small bodies the frame
// stays under 30,000 triangles).
constexpr float kTrailPixels = 3.0f;
constexpr int kTrailTriangleBudget = 11000;

struct Instance {
    float model[16];
    float normal[9];
    float color[4];
    float emission[4];
};
static_assert(sizeof(Instance) == 33 * sizeof(float));

struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};
static_assert(sizeof(SpriteVertex) == 9 * sizeof(float));

// A point of a trail's ribbon: where, and how far along the trail (0 head, 1 tail).
struct TrailVertex {
    Vec3 p;
    float along;
};

struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei indexCount = 0;
    int triangles = 0;
};

struct Batch {
    int mesh = 0;  // index into the mesh table (shape, level)
    GLuint texture = 0;
    std::vector<Instance> instances;
};

struct Plane {
    Vec3 n;
    float d;
};

// A stream of sprite vertices and triangle indices, uploaded once per pass.
struct SpriteStream {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    std::vector<SpriteVertex> vertices;
    std::vector<uint32_t> indices;

    void clear() {
        vertices.clear();
        indices.clear();
    }
    void quad(const Vec3& centre, const Vec3& right, const Vec3& up, const Vec4& color) {
        const auto base = static_cast<uint32_t>(vertices.size());
        vertices.push_back({centre - right - up, {0.0f, 0.0f}, color});
        vertices.push_back({centre + right - up, {1.0f, 0.0f}, color});
        vertices.push_back({centre + right + up, {1.0f, 1.0f}, color});
        vertices.push_back({centre - right + up, {0.0f, 1.0f}, color});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

int mesh_index(MeshShape shape, int lod) {
    return static_cast<int>(shape) * 8 + lod;
}

std::vector<unsigned char> radial_texture(int size, bool ring) {
    std::vector<unsigned char> px(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float fx =
                (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float fy =
                (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float r = std::sqrt(fx * fx + fy * fy);
            float a;
            if (ring) {
                const float d = (r - 0.8f) / 0.12f;
                a = std::exp(-d * d);
            } else {
                const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
                a = t * t * (3.0f - 2.0f * t);
            }
            unsigned char* p = &px[static_cast<size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return px;
}

}  // namespace

struct Renderer::Impl {
    World& world;
    Window& window;
    RendererConfig config;
    RenderSettings ownSettings;
    bool providesSettings = false;
    bool ok = true;
    bool gles = false;

    detail::RenderList<Camera> cameras;
    detail::RenderList<MeshRenderer> meshes;
    detail::RenderList<Light> lights;
    detail::RenderList<TrailRenderer> trails;
    detail::RenderList<ParticleSystem> particles;
    detail::RenderList<LensFlare> flares;
    detail::RenderList<PostVolume> volumes;

    // Programs and their uniforms.
    GLuint meshProgram = 0, skyProgram = 0, spriteProgram = 0;
    GLuint downProgram = 0, blurProgram = 0, compositeProgram = 0;
    struct {
        GLint viewProj, cameraPosition, sunDirection, sunColor, ambient, pointCount,
            pointPositionRange, pointColor, texture, useTexture;
    } mu{};
    GLint skyViewProj = -1, skyPointSize = -1;
    GLint spriteTransform = -1, spriteTexture = -1;
    GLint downTexture = -1, downTexel = -1, downThreshold = -1;
    GLint blurTexture = -1, blurStep = -1;
    GLint compScene = -1, compNear = -1, compFar = -1, compBloom = -1;

    std::unordered_map<int, GpuMesh> gpuMeshes;
    GLuint instanceBuffer = 0;
    std::vector<Batch> batches;
    std::vector<Instance> instanceUpload;
    GLuint skyVao = 0, skyVbo = 0;
    GLuint emptyVao = 0;
    std::vector<TrailVertex> trailKept;  // reused by every trail, every frame
    SpriteStream trailStream, alphaParticles, addParticles, flareStream, flareRingStream;
    GLuint whiteTexture = 0, discTexture = 0, ringTexture = 0;
    std::map<std::string, GLuint, std::less<>> textures;

    gl::Target scene, multisample, half, quarterA, quarterB, eighthA, eighthB;

    struct Overlay {
        int id;
        int order;
        std::function<void(int, int)> draw;
    };
    std::vector<Overlay> overlays;
    int nextOverlay = 1;
    std::vector<std::string> captures;
    RenderStats stats;

    // Per-frame view.
    Mat4 view{1.0f}, projection{1.0f}, viewProj{1.0f};
    Vec3 cameraPosition{0.0f}, cameraForward{0.0f, 0.0f, 1.0f};
    Vec3 cameraRight{1.0f, 0.0f, 0.0f}, cameraUp{0.0f, 1.0f, 0.0f};
    float pixelsPerUnitAtOne = 1.0f;  // screen pixels one unit covers at distance 1
    std::array<Plane, 6> frustum{};

    Impl(World& w, Window& win, RendererConfig c) : world(w), window(win), config(std::move(c)) {}

    RenderSettings& settings() {
        RenderSettings* s = world.service<RenderSettings>();
        return s ? *s : ownSettings;
    }

    bool init();
    void destroy_gl();
    void track_existing();
    void untrack_all();

    Camera* main_camera() const;
    const GpuMesh& mesh(MeshShape shape, int lod);
    GLuint texture(const std::string& path);
    void setup_view(const Camera& camera, int width, int height);
    bool visible(const Vec3& centre, float radius) const;

    void draw_sky(const Camera& camera, float renderScale);
    void draw_meshes();
    void draw_trails(float renderScale);
    void draw_particles();
    void draw_flares(int width, int height);
    void draw_stream(SpriteStream& stream, GLuint tex, const Mat4& transform);
    void run_post(bool bloom, const PostVolume* volume, int windowWidth, int windowHeight);
    void fullscreen_pass(const gl::Target* target, int width, int height);
    void write_captures();
};

namespace detail {

template <class T>
void track_render(T& component, bool active) {
    Renderer* r = component.world().template service<Renderer>();
    if (!r)
        return;
    Renderer::Impl& impl = r->impl();
    auto& list = [&]() -> RenderList<T>& {
        if constexpr (std::is_same_v<T, Camera>)
            return impl.cameras;
        if constexpr (std::is_same_v<T, MeshRenderer>)
            return impl.meshes;
        if constexpr (std::is_same_v<T, Light>)
            return impl.lights;
        if constexpr (std::is_same_v<T, TrailRenderer>)
            return impl.trails;
        if constexpr (std::is_same_v<T, ParticleSystem>)
            return impl.particles;
        if constexpr (std::is_same_v<T, LensFlare>)
            return impl.flares;
        if constexpr (std::is_same_v<T, PostVolume>)
            return impl.volumes;
    }();
    if (active)
        list.add(component);
    else
        list.remove(component);
}

template void track_render<Camera>(Camera&, bool);
template void track_render<MeshRenderer>(MeshRenderer&, bool);
template void track_render<Light>(Light&, bool);
template void track_render<TrailRenderer>(TrailRenderer&, bool);
template void track_render<ParticleSystem>(ParticleSystem&, bool);
template void track_render<LensFlare>(LensFlare&, bool);
template void track_render<PostVolume>(PostVolume&, bool);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Set-up

bool Renderer::Impl::init() {
    gles = window.gles();
    meshProgram = gl::make_program(gles, "mesh", shaders::kMeshVertex, shaders::kMeshFragment);
    skyProgram = gl::make_program(gles, "sky", shaders::kSkyVertex, shaders::kSkyFragment);
    spriteProgram =
        gl::make_program(gles, "sprite", shaders::kSpriteVertex, shaders::kSpriteFragment);
    downProgram = gl::make_program(gles, "downsample", shaders::kFullscreenVertex,
                                   shaders::kDownsampleFragment);
    blurProgram =
        gl::make_program(gles, "blur", shaders::kFullscreenVertex, shaders::kBlurFragment);
    compositeProgram = gl::make_program(gles, "composite", shaders::kFullscreenVertex,
                                        shaders::kCompositeFragment);
    if (!meshProgram || !skyProgram || !spriteProgram || !downProgram || !blurProgram ||
        !compositeProgram)
        return false;

    auto u = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
    mu.viewProj = u(meshProgram, "uViewProj");
    mu.cameraPosition = u(meshProgram, "uCameraPosition");
    mu.sunDirection = u(meshProgram, "uSunDirection");
    mu.sunColor = u(meshProgram, "uSunColor");
    mu.ambient = u(meshProgram, "uAmbient");
    mu.pointCount = u(meshProgram, "uPointCount");
    mu.pointPositionRange = u(meshProgram, "uPointPositionRange");
    mu.pointColor = u(meshProgram, "uPointColor");
    mu.texture = u(meshProgram, "uTexture");
    mu.useTexture = u(meshProgram, "uUseTexture");
    skyViewProj = u(skyProgram, "uViewProjRotation");
    skyPointSize = u(skyProgram, "uPointSize");
    spriteTransform = u(spriteProgram, "uTransform");
    spriteTexture = u(spriteProgram, "uTexture");
    downTexture = u(downProgram, "uTexture");
    downTexel = u(downProgram, "uTexel");
    downThreshold = u(downProgram, "uThreshold");
    blurTexture = u(blurProgram, "uTexture");
    blurStep = u(blurProgram, "uStep");
    compScene = u(compositeProgram, "uScene");
    compNear = u(compositeProgram, "uBloomNear");
    compFar = u(compositeProgram, "uBloomFar");
    compBloom = u(compositeProgram, "uBloom");

    glGenBuffers(1, &instanceBuffer);
    glGenVertexArrays(1, &emptyVao);

    // Stars: a fixed pattern, the same every run. Most are faint; a few are bright.
    {
        std::vector<float> stars;
        stars.reserve(kStarCount * 7);
        uint32_t s = 0x2545F491u;
        auto next = [&s]() {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
        };
        for (int i = 0; i < kStarCount; ++i) {
            const float z = 2.0f * next() - 1.0f;
            const float a = 2.0f * kPi * next();
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float b = 0.15f + 0.85f * std::pow(next(), 4.0f);
            const float tint = next();
            const Vec3 c = tint < 0.2f ? Vec3{0.75f, 0.85f, 1.0f}
                                       : (tint > 0.85f ? Vec3{1.0f, 0.85f, 0.7f} : Vec3{1.0f});
            stars.insert(stars.end(), {r * std::cos(a), r * std::sin(a), z, b, c.x, c.y, c.z});
        }
        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &skyVbo);
        glBindVertexArray(skyVao);
        glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stars.size() * sizeof(float)),
                     stars.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                              reinterpret_cast<void*>(4 * sizeof(float)));
        glBindVertexArray(0);
    }

    for (SpriteStream* s :
         {&trailStream, &alphaParticles, &addParticles, &flareStream, &flareRingStream}) {
        glGenVertexArrays(1, &s->vao);
        glGenBuffers(1, &s->vbo);
        glGenBuffers(1, &s->ibo);
        glBindVertexArray(s->vao);
        glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
        glBindVertexArray(0);
    }

    const unsigned char white[4] = {255, 255, 255, 255};
    whiteTexture = gl::make_texture(1, 1, white);
    discTexture = gl::make_texture(64, 64, radial_texture(64, false).data(), true);
    ringTexture = gl::make_texture(128, 128, radial_texture(128, true).data(), true);
    if (!gles)
        glEnable(GL_PROGRAM_POINT_SIZE);
    return glGetError() == GL_NO_ERROR;
}

void Renderer::Impl::destroy_gl() {
    for (GLuint p :
         {meshProgram, skyProgram, spriteProgram, downProgram, blurProgram, compositeProgram})
        if (p)
            glDeleteProgram(p);
    for (auto& [key, m] : gpuMeshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    gpuMeshes.clear();
    for (SpriteStream* s :
         {&trailStream, &alphaParticles, &addParticles, &flareStream, &flareRingStream}) {
        glDeleteVertexArrays(1, &s->vao);
        glDeleteBuffers(1, &s->vbo);
        glDeleteBuffers(1, &s->ibo);
    }
    glDeleteVertexArrays(1, &skyVao);
    glDeleteBuffers(1, &skyVbo);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteBuffers(1, &instanceBuffer);
    for (GLuint t : {whiteTexture, discTexture, ringTexture})
        glDeleteTextures(1, &t);
    for (auto& [path, t] : textures)
        if (t)
            glDeleteTextures(1, &t);
    textures.clear();
    for (gl::Target* t : {&scene, &multisample, &half, &quarterA, &quarterB, &eighthA, &eighthB})
        t->destroy();
}

template <class T>
static void track_all(const World& world, detail::RenderList<T>& list) {
    for (T* c : world.find_components<T>())
        if (c->is_active_and_enabled())
            list.add(*c);
}

void Renderer::Impl::track_existing() {
    track_all(world, cameras);
    track_all(world, meshes);
    track_all(world, lights);
    track_all(world, trails);
    track_all(world, particles);
    track_all(world, flares);
    track_all(world, volumes);
}

void Renderer::Impl::untrack_all() {
    cameras.reset();
    meshes.reset();
    lights.reset();
    trails.reset();
    particles.reset();
    flares.reset();
    volumes.reset();
}

const GpuMesh& Renderer::Impl::mesh(MeshShape shape, int lod) {
    const int key = mesh_index(shape, lod);
    auto it = gpuMeshes.find(key);
    if (it != gpuMeshes.end())
        return it->second;
    const MeshData data = generate_mesh(shape, lod);
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Per-instance attributes come from the shared instance buffer; their offsets are set
    // for each batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint loc = 3; loc <= 11; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.triangles = data.triangle_count();
    return gpuMeshes.emplace(key, m).first->second;
}

GLuint Renderer::Impl::texture(const std::string& path) {
    if (path.empty())
        return 0;
    auto it = textures.find(path);
    if (it != textures.end())
        return it->second;
    std::filesystem::path file(path);
    if (file.is_relative() && !config.contentRoot.empty())
        file = std::filesystem::path(config.contentRoot) / file;
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(1);  // GL's first row is the bottom one
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    stbi_set_flip_vertically_on_load(0);
    GLuint tex = 0;
    if (pixels) {
        tex = gl::make_texture(w, h, pixels, true, true);
        stbi_image_free(pixels);
    } else {
        log("render: cannot read texture '{}': {}; drawing without it", file.string(),
            stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
    }
    textures.emplace(path, tex);  // a failed load is remembered, so it is reported once
    return tex;
}

Camera* Renderer::Impl::main_camera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras.items)
        if (!best || c->depth > best->depth)
            best = c;
    return best;
}

// ---------------------------------------------------------------------------------------------
// The frame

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
    pixelsPerUnitAtOne = projection[1][1] * static_cast<float>(height) * 0.5f;
    // Frustum planes from the combined matrix (rows of clip space), normalised.
    const Mat4 m = glm::transpose(viewProj);
    const Vec4 rows[4] = {m[0], m[1], m[2], m[3]};
    const Vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                            rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (int i = 0; i < 6; ++i) {
        const float len = glm::length(Vec3(planes[i]));
        frustum[static_cast<size_t>(i)] = {Vec3(planes[i]) / len, planes[i].w / len};
    }
}

bool Renderer::Impl::visible(const Vec3& centre, float radius) const {
    for (const Plane& p : frustum)
        if (glm::dot(p.n, centre) + p.d < -radius)
            return false;
    return true;
}

void Renderer::Impl::draw_sky(const Camera& camera, float renderScale) {
    if (!camera.starfield)
        return;
    Mat4 rotationOnly = view;
    rotationOnly[3] = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const Mat4 m = projection * rotationOnly;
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

void Renderer::Impl::draw_meshes() {
    for (Batch& b : batches)
        b.instances.clear();
    for (MeshRenderer* r : meshes.items) {
        const GameObject& o = r->game_object();
        const Mat4 model = glm::scale(o.local_to_world(), r->meshScale);
        const Vec3 position(model[3]);
        if (!is_finite(position))
            continue;
        const Mat3 linear(model);
        const float det = glm::determinant(linear);
        if (!std::isfinite(det) || std::abs(det) < 1e-12f)
            continue;  // no size, nothing to see
        const float scale =
            std::max({glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2])});
        const float radius = mesh_bounding_radius(r->mesh) * scale;
        if (!visible(position, radius)) {
            stats.meshesCulled++;
            continue;
        }
        const float depth = std::max(glm::dot(position - cameraPosition, cameraForward), 1e-3f);
        const int lod = mesh_lod_for_size(r->mesh, radius * pixelsPerUnitAtOne / depth);
        const int key = mesh_index(r->mesh, lod);
        const GLuint tex = texture(r->texture);
        auto it = std::find_if(batches.begin(), batches.end(),
                               [&](const Batch& b) { return b.mesh == key && b.texture == tex; });
        if (it == batches.end()) {
            batches.push_back({key, tex, {}});
            it = batches.end() - 1;
        }
        Instance inst;
        std::copy_n(&model[0][0], 16, inst.model);
        const Mat3 normal = glm::inverseTranspose(linear);
        std::copy_n(&normal[0][0], 9, inst.normal);
        std::copy_n(&r->color.x, 4, inst.color);
        std::copy_n(&r->emission.x, 4, inst.emission);
        it->instances.push_back(inst);
        stats.meshesDrawn++;
    }

    instanceUpload.clear();
    for (const Batch& b : batches)
        instanceUpload.insert(instanceUpload.end(), b.instances.begin(), b.instances.end());
    if (instanceUpload.empty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceUpload.size() * sizeof(Instance)),
                 instanceUpload.data(), GL_STREAM_DRAW);

    // Lights: the brightest directional light is the sun; point lights nearest the camera.
    Vec3 sunDirection{0.0f, -1.0f, 0.0f}, sunColor{0.0f};
    float sunIntensity = -1.0f;
    struct Point {
        Vec4 positionRange;
        Vec3 color;
        float distance;
    };
    std::vector<Point> points;
    for (Light* l : lights.items) {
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

    size_t first = 0;
    for (const Batch& b : batches) {
        if (b.instances.empty())
            continue;
        const GpuMesh& m = mesh(static_cast<MeshShape>(b.mesh / 8), b.mesh % 8);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const size_t base = first * sizeof(Instance);
        auto at = [base](size_t floats) {
            return reinterpret_cast<void*>(base + floats * sizeof(float));
        };
        constexpr GLsizei stride = sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, at(4 * c));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, at(16 + 3 * c));
        glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(25));
        glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(29));
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture);
        glUniform1f(mu.useTexture, b.texture ? 1.0f : 0.0f);
        const auto count = static_cast<GLsizei>(b.instances.size());
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
        stats.drawCalls++;
        stats.meshTriangles += m.triangles * count;
        first += b.instances.size();
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    // Drop batches nobody used this frame, so the list does not grow with old textures.
    std::erase_if(batches, [](const Batch& b) { return b.instances.empty(); });
}

void Renderer::Impl::draw_stream(SpriteStream& stream, GLuint tex, const Mat4& transform) {
    if (stream.indices.empty())
        return;
    glUseProgram(spriteProgram);
    glUniformMatrix4fv(spriteTransform, 1, GL_FALSE, &transform[0][0]);
    glUniform1i(spriteTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindVertexArray(stream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream.vertices.size() * sizeof(SpriteVertex)),
                 stream.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stream.indices.size() * sizeof(uint32_t)),
                 stream.indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(stream.indices.size()), GL_UNSIGNED_INT,
                   nullptr);
    glBindVertexArray(0);
    stats.drawCalls++;
    stats.triangles += static_cast<int>(stream.indices.size() / 3);
}

void Renderer::Impl::draw_trails(float renderScale) {
    SpriteStream& s = trailStream;
    const float now = world.time().time();
    const float unitsPerPixelAtOne = 1.0f / std::max(pixelsPerUnitAtOne * renderScale, 1e-6f);
    std::vector<TrailVertex>& kept = trailKept;
    // Builds every ribbon, skipping points closer than `pixels` on screen to the last kept
    // one, so a far or slow trail costs few triangles.
    auto build = [&](float pixels) {
        s.clear();
        for (TrailRenderer* t : trails.items) {
            const float life = t->time();
            if (!(life > 0.0f))
                continue;
            const auto points = t->points();
            kept.clear();
            Vec3 last{0.0f};
            auto consider = [&](const Vec3& p, float along, bool force) {
                if (!kept.empty() && !force) {
                    const float tolerance =
                        pixels * unitsPerPixelAtOne * glm::length(p - cameraPosition);
                    if (glm::dot(p - last, p - last) < tolerance * tolerance)
                        return;
                }
                kept.push_back({p, std::clamp(along, 0.0f, 1.0f)});
                last = p;
            };
            // Newest first: the head at the object, then the points back to the oldest.
            if (t->emitting) {
                const Vec3 head = t->game_object().position();
                if (is_finite(head))
                    consider(head, 0.0f, true);
            }
            for (size_t i = points.size(); i-- > 0;)
                consider(points[i].position, (now - points[i].birth) / life, i == 0);
            if (kept.size() < 2)
                continue;
            const auto base = static_cast<uint32_t>(s.vertices.size());
            for (size_t i = 0; i < kept.size(); ++i) {
                const Vec3 prev = kept[i == 0 ? 0 : i - 1].p;
                const Vec3 next = kept[i + 1 < kept.size() ? i + 1 : i].p;
                Vec3 side = glm::cross(next - prev, kept[i].p - cameraPosition);
                const float len = glm::length(side);
                side = len > 1e-12f ? side / len : cameraUp;
                const float halfWidth = 0.5f * t->width_at(kept[i].along);
                const Vec4 color = t->color_at(kept[i].along);
                s.vertices.push_back({kept[i].p - side * halfWidth, {0.5f, 0.0f}, color});
                s.vertices.push_back({kept[i].p + side * halfWidth, {0.5f, 1.0f}, color});
            }
            for (uint32_t i = 0; i + 1 < kept.size(); ++i) {
                const uint32_t a = base + 2 * i;
                s.indices.insert(s.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
            }
        }
        return static_cast<int>(s.indices.size() / 3);
    };
    // Smooth trails while there are few; a crowded sky shares a fixed budget of triangles
    // by coarsening every trail alike.
    const int triangles = build(kTrailPixels);
    if (triangles > kTrailTriangleBudget)
        build(kTrailPixels * 1.15f * static_cast<float>(triangles) /
              static_cast<float>(kTrailTriangleBudget));
    if (s.indices.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int before = stats.triangles;
    draw_stream(s, discTexture, viewProj);
    stats.trailTriangles = stats.triangles - before;
}

void Renderer::Impl::draw_particles() {
    alphaParticles.clear();
    addParticles.clear();
    for (ParticleSystem* ps : particles.items) {
        SpriteStream& s = ps->additive ? addParticles : alphaParticles;
        for (const ParticleSystem::Particle& p : ps->particles()) {
            const float life = p.age / std::max(p.lifetime, 1e-6f);
            const float half = 0.5f * ps->size_at(life);
            if (!(half > 0.0f) || !is_finite(p.position))
                continue;
            s.quad(p.position, cameraRight * half, cameraUp * half, ps->color_at(life));
            stats.particles++;
        }
    }
    if (alphaParticles.indices.empty() && addParticles.indices.empty())
        return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_stream(alphaParticles, discTexture, viewProj);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw_stream(addParticles, discTexture, viewProj);
}

void Renderer::Impl::draw_flares(int width, int height) {
    flareStream.clear();
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    // Sprites along the line from the source (t = 0) through the centre (t = 1) and beyond:
    // position, size (fraction of the screen height) and tint.
    struct Element {
        float t;
        float size;
        Vec4 tint;
        bool ring;
    };
    static const Element kElements[] = {
        {0.0f, 0.20f, {1.0f, 1.0f, 1.0f, 0.8f}, false},
        {0.0f, 0.45f, {1.0f, 0.9f, 0.7f, 0.12f}, false},
        {0.35f, 0.05f, {0.6f, 0.8f, 1.0f, 0.18f}, false},
        {0.6f, 0.09f, {0.7f, 1.0f, 0.7f, 0.12f}, true},
        {0.9f, 0.03f, {1.0f, 0.8f, 0.6f, 0.2f}, false},
        {1.3f, 0.07f, {0.8f, 0.7f, 1.0f, 0.14f}, false},
        {1.7f, 0.14f, {0.6f, 0.9f, 1.0f, 0.10f}, true},
        {2.0f, 0.04f, {1.0f, 0.9f, 0.8f, 0.16f}, false},
    };
    flareRingStream.clear();
    for (LensFlare* f : flares.items) {
        if (!(f->intensity > 0.0f) || !std::isfinite(f->intensity))
            continue;
        const Vec4 clip = viewProj * Vec4(f->game_object().position(), 1.0f);
        if (!(clip.w > 0.0f))
            continue;  // behind the camera
        const Vec2 source(clip.x / clip.w, clip.y / clip.w);
        if (!is_finite(Vec3(source, 0.0f)))
            continue;
        // Fade out as the source leaves the screen.
        const float off = std::max(std::abs(source.x), std::abs(source.y));
        const float edge = std::clamp((1.4f - off) / 0.4f, 0.0f, 1.0f);
        if (edge <= 0.0f)
            continue;
        const float strength = std::min(f->intensity, 4.0f);
        const float grow = f->size * (0.5f + 0.5f * strength);
        for (const Element& e : kElements) {
            const Vec2 p = source * (1.0f - e.t);
            const float h = e.size * grow;
            Vec4 c = e.tint * f->color;
            c.w = std::min(1.0f, e.tint.w * f->color.w * strength * edge);
            (e.ring ? flareRingStream : flareStream)
                .quad(Vec3(p, 0.0f), Vec3(h * aspect, 0.0f, 0.0f), Vec3(0.0f, h, 0.0f), c);
        }
    }
    if (flareStream.indices.empty())
        return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw_stream(flareStream, discTexture, Mat4(1.0f));
    draw_stream(flareRingStream, ringTexture, Mat4(1.0f));
}

void Renderer::Impl::fullscreen_pass(const gl::Target* target, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
    glViewport(0, 0, width, height);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls++;
    stats.postPasses += static_cast<float>(width) * static_cast<float>(height);
}

void Renderer::Impl::run_post(bool bloom, const PostVolume* volume, int windowWidth,
                              int windowHeight) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    if (bloom) {
        auto size = [](int v, int div) { return std::max(1, v / div); };
        const int w = scene.width, h = scene.height;
        if (!half.matches(size(w, 2), size(h, 2), 1))
            half.create(size(w, 2), size(h, 2), false);
        if (!quarterA.matches(size(w, 4), size(h, 4), 1)) {
            quarterA.create(size(w, 4), size(h, 4), false);
            quarterB.create(size(w, 4), size(h, 4), false);
        }
        if (!eighthA.matches(size(w, 8), size(h, 8), 1)) {
            eighthA.create(size(w, 8), size(h, 8), false);
            eighthB.create(size(w, 8), size(h, 8), false);
        }
        glUseProgram(downProgram);
        glUniform1i(downTexture, 0);
        auto down = [&](const gl::Target& from, const gl::Target& to, float threshold) {
            glBindTexture(GL_TEXTURE_2D, from.color);
            glUniform2f(downTexel, 1.0f / static_cast<float>(from.width),
                        1.0f / static_cast<float>(from.height));
            glUniform1f(downThreshold, threshold);
            fullscreen_pass(&to, to.width, to.height);
        };
        auto blur = [&](gl::Target& a, gl::Target& b) {
            glUseProgram(blurProgram);
            glUniform1i(blurTexture, 0);
            glBindTexture(GL_TEXTURE_2D, a.color);
            glUniform2f(blurStep, 1.0f / static_cast<float>(a.width), 0.0f);
            fullscreen_pass(&b, b.width, b.height);
            glBindTexture(GL_TEXTURE_2D, b.color);
            glUniform2f(blurStep, 0.0f, 1.0f / static_cast<float>(a.height));
            fullscreen_pass(&a, a.width, a.height);
        };
        down(scene, half, std::clamp(volume->bloomThreshold, 0.0f, 0.99f));
        down(half, quarterA, -1.0f);
        blur(quarterA, quarterB);
        glUseProgram(downProgram);
        down(quarterA, eighthA, -1.0f);
        blur(eighthA, eighthB);
    }
    glUseProgram(compositeProgram);
    glUniform1i(compScene, 0);
    glUniform1i(compNear, 1);
    glUniform1i(compFar, 2);
    glUniform1f(compBloom, bloom ? std::max(volume->bloomIntensity, 0.0f) : 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloom ? quarterA.color : whiteTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, bloom ? eighthA.color : whiteTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene.color);
    fullscreen_pass(nullptr, windowWidth, windowHeight);
}

void Renderer::Impl::write_captures() {
    if (captures.empty())
        return;
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    w = window.drawable_width();
    h = window.drawable_height();
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    for (const std::string& path : captures) {
        std::error_code ec;
        const std::filesystem::path file(path);
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            log("render: cannot make the folder for the screenshot '{}': {}", path, ec.message());
            continue;
        }
        // GL's rows run bottom-up; a PNG's top-down.
        stbi_flip_vertically_on_write(1);
        const int ok = stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
        stbi_flip_vertically_on_write(0);
        if (!ok)
            log("render: cannot write the screenshot '{}'", path);
        else
            log("render: saved the screenshot {} ({}x{})", path, w, h);
    }
    captures.clear();
}

// ---------------------------------------------------------------------------------------------
// Renderer

Renderer::Renderer(World& world, Window& window, RendererConfig config)
    : impl_(std::make_unique<Impl>(world, window, std::move(config))) {
    if (!world.service<RenderSettings>()) {
        world.provide<RenderSettings>(&impl_->ownSettings);
        impl_->providesSettings = true;
    }
    impl_->ok = impl_->init();
    if (!impl_->ok)
        log("render: the renderer could not start; the screen stays black");
    world.provide<Renderer>(this);
    world.add_system(this);
    impl_->track_existing();
}

Renderer::~Renderer() {
    impl_->window.make_current();
    World& world = impl_->world;
    world.remove_system(this);
    world.provide<Renderer>(nullptr);
    if (impl_->providesSettings)
        world.provide<RenderSettings>(nullptr);
    impl_->untrack_all();
    impl_->destroy_gl();
}

bool Renderer::ok() const {
    return impl_->ok;
}

void Renderer::render() {
    Impl& m = *impl_;
    m.window.make_current();
    m.stats = {};
    const int windowWidth = m.window.drawable_width();
    const int windowHeight = m.window.drawable_height();
    if (!m.ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    RenderSettings& settings = m.settings();
    const float scale = settings.effective_render_scale();
    const int w =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(windowWidth) * scale)));
    const int h =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(windowHeight) * scale)));
    int samples = settings.effective_samples();
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::min(samples, std::max(1, static_cast<int>(maxSamples)));
    if (!m.scene.matches(w, h, 1))
        m.scene.create(w, h, true);
    if (samples > 1 && !m.multisample.matches(w, h, samples)) {
        if (!m.multisample.create(w, h, true, samples))
            samples = 1;
    }
    m.stats.internalWidth = w;
    m.stats.internalHeight = h;

    const gl::Target& target = samples > 1 ? m.multisample : m.scene;
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    Camera* camera = m.main_camera();
    // A camera that lost its place (NaN from a bad value upstream) shows an empty sky.
    if (camera && !(is_finite(camera->game_object().position()) &&
                    is_finite(camera->game_object().rotation())))
        camera = nullptr;
    const Vec4 background = camera ? camera->backgroundColor : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    glClearColor(background.x, background.y, background.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const PostVolume* volume = m.volumes.items.empty() ? nullptr : m.volumes.items.front();
    bool bloom = false;
    if (camera) {
        m.setup_view(*camera, w, h);
        m.draw_sky(*camera, scale);
        m.draw_meshes();
        m.draw_trails(scale);
        m.draw_particles();
        m.draw_flares(w, h);
        bloom = settings.bloom && volume && volume->bloomActive && volume->bloomIntensity > 0.0f;
    }
    if (samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.multisample.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.scene.fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    m.run_post(bloom, volume, windowWidth, windowHeight);
    m.stats.bloom = bloom;
    m.stats.triangles += m.stats.meshTriangles;
    m.stats.postPasses /= static_cast<float>(windowWidth) * static_cast<float>(windowHeight);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // An overlay may remove itself while drawing: walk a copy of the order.
    const auto overlays = m.overlays;
    for (const Impl::Overlay& o : overlays) {
        o.draw(windowWidth, windowHeight);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::present() {
    impl_->write_captures();
    impl_->window.swap();
}

void Renderer::request_capture(std::string path) {
    if (path.empty())
        return;
    impl_->captures.push_back(std::move(path));
}

int Renderer::add_overlay(std::function<void(int, int)> draw, int order) {
    Impl& m = *impl_;
    const int id = m.nextOverlay++;
    m.overlays.push_back({id, order, std::move(draw)});
    std::stable_sort(
        m.overlays.begin(), m.overlays.end(),
        [](const Impl::Overlay& a, const Impl::Overlay& b) { return a.order < b.order; });
    return id;
}

void Renderer::remove_overlay(int id) {
    std::erase_if(impl_->overlays, [id](const Impl::Overlay& o) { return o.id == id; });
}

int Renderer::screen_width() const {
    return impl_->window.drawable_width();
}
int Renderer::screen_height() const {
    return impl_->window.drawable_height();
}
RenderSettings& Renderer::settings() {
    return impl_->settings();
}
const RenderStats& Renderer::stats() const {
    return impl_->stats;
}
World& Renderer::world() const {
    return impl_->world;
}
Window& Renderer::window() const {
    return impl_->window;
}
Camera* Renderer::main_camera() const {
    return impl_->main_camera();
}

void Renderer::finish() const {
    glFinish();
}

bool Renderer::read_pixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
    width = impl_->window.drawable_width();
    height = impl_->window.drawable_height();
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void request_screen_capture(World& world, std::string path) {
    if (Renderer* r = world.service<Renderer>()) {
        r->request_capture(std::move(path));
    } else {
        log("render: no renderer in this run; the screenshot '{}' is skipped", path);
    }
}

}  // namespace eng
