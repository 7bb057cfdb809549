#pragma once
// The renderer's private state, shared by the files of its passes: the lists of drawables it
// tracks, the GL objects it made at set-up (programs, buffers, targets, textures) and the view
// of the frame being drawn. Only engine/render includes this; it brings in the GL.
//
// renderer.cpp        the public Renderer, the order of a frame's passes, overlays
// renderer_setup.cpp  programs, buffers, built-in textures, the mesh, texture and surface caches
// mesh_pass.cpp       the view, culling, the starfield, the lit instanced meshes, the worlds
//                     with made surfaces and their air
// sprite_passes.cpp   trails, particles and lens flares
// line_pass.cpp       dashed lines and their marks
// post.cpp            multisample resolve, bloom and the render scale pass to the window
// capture.cpp         screenshots and read-backs of the finished picture

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/line.h"
#include "engine/render/particles.h"
#include "engine/render/private/gl.h"
#include "engine/render/renderer.h"
#include "engine/render/trail.h"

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

// The renderer's lists of what it draws, one of each kind: a part of the world's.
struct DrawLists {
    RenderList<Camera> cameras;
    RenderList<MeshRenderer> meshes;
    RenderList<Light> lights;
    RenderList<TrailRenderer> trails;
    RenderList<ParticleSystem> particles;
    RenderList<LensFlare> flares;
    RenderList<PostVolume> volumes;
    RenderList<LineRenderer> lines;
};

// Stars of the sky: made at set-up, drawn by the mesh pass.
constexpr int kStarCount = 1600;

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
    // Scale that makes the mesh hold the round shape it stands for (1 / the nearest a face
    // comes to the centre, relative to the vertices' radius); spheres only.
    float inflate = 1.0f;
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

// A world's made surface on the GPU: two cube maps (see surface.h).
struct SurfaceTextures {
    GLuint albedo = 0;
    GLuint relief = 0;
};

// A mesh drawn as a world this frame, with its air when it has some.
struct WorldDraw {
    int mesh = 0;  // index into the mesh table
    const SurfaceTextures* maps = nullptr;
    bool sphere = true;
    bool shaped = false;  // the surface's normals hold the mesh's shape (a rock)
    Instance instance{};
    Vec3 centre{0.0f};
    float radius = 0.0f;
    float shell = 0.0f;  // outer radius of the air, 0 without air
    int shellMesh = 0;
    Instance shellInstance{};
    Vec3 airColor{0.0f};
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

inline int mesh_index(MeshShape shape, int lod) {
    return static_cast<int>(shape) * 8 + lod;
}

}  // namespace detail

struct Renderer::Impl {
    World& world;
    Window& window;
    RendererConfig config;
    RenderSettings ownSettings;
    bool providesSettings = false;
    bool ok = true;
    bool gles = false;
    // The GL draws on the CPU (Mesa's llvmpipe or softpipe, SwiftShader): the passes then pick
    // their cheaper forms (see is_software_renderer).
    bool software = false;
    int maxSamples =
        1;  // GL_MAX_SAMPLES, asked once: in a browser every question waits for the GPU
    // The window's own framebuffer has a depth buffer, so the scene may be drawn straight
    // into it.
    bool windowDepth = false;

    // What is drawn: the world's lists (a part of the stage, so that they always name the
    // components a snapshot put back), reached through it each time.
    detail::DrawLists& lists() const { return world.part<detail::DrawLists>(); }

    // Programs and their uniforms.
    GLuint meshProgram = 0, skyProgram = 0, spriteProgram = 0, planetProgram = 0, airProgram = 0;
    GLuint trailProgram = 0;
    GLuint downProgram = 0, blurProgram = 0, glowProgram = 0, glowTileProgram = 0;
    GLuint glowQuadProgram = 0;
    // The pass to the window: [0] scales the scene up, [1] reads it texel for texel.
    GLuint compositePrograms[2] = {0, 0};
    struct {
        GLint viewProj, cameraPosition, sunDirection, sunColor, ambient, pointCount,
            pointPositionRange, pointColor, texture, useTexture;
    } mu{};
    struct {
        GLint viewProj, cameraPosition, sunDirection, sunColor, ambient, pointCount,
            pointPositionRange, pointColor, albedo, relief, sphere, shaped, centre, radius, ceiling,
            inflate, shell, airColor;
    } pu{};
    struct {
        GLint viewProj, cameraPosition, sunDirection, centre, radius, shell, airColor;
    } au{};
    GLint skyViewProj = -1, skyPointSize = -1;
    GLint spriteTransform = -1, spriteTexture = -1, trailTransform = -1;
    GLint downTexture = -1, downTexel = -1, downThreshold = -1;
    GLint blurTexture = -1, blurStep = -1;
    GLint glowNear = -1, glowFar = -1, glowTileSource = -1;
    GLint glowQuadTiles = -1, glowQuadTileUV = -1, glowQuadGlow = -1, glowQuadBloom = -1;
    GLint compositeScene[2] = {-1, -1};

    std::unordered_map<int, detail::GpuMesh> gpuMeshes;
    GLuint instanceBuffer = 0;
    std::vector<detail::Batch> batches;
    std::vector<detail::Instance> instanceUpload;
    GLuint skyVao = 0, skyVbo = 0;
    GLuint emptyVao = 0;
    std::vector<detail::TrailVertex> trailKept;  // reused by every trail, every frame
    float trailPixels = 0.0f;                    // the trails' point spacing on screen last frame
    detail::SpriteStream trailStream, alphaParticles, addParticles, flareStream, flareRingStream;
    detail::SpriteStream lineStream, lineMarks;
    std::vector<Vec2> lineDashes;  // reused by every line, every frame
    GLuint whiteTexture = 0, discTexture = 0, ringTexture = 0;
    std::map<std::string, GLuint, std::less<>> textures;
    // Made surfaces, one per distinct description, made when first drawn and kept until the
    // renderer goes.
    std::map<SurfaceDesc, detail::SurfaceTextures> surfaces;
    std::vector<detail::WorldDraw> worlds;  // this frame's, reused

    gl::Target scene, multisample, half, quarterA, quarterB, eighthA, eighthB, glowTiles;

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
    std::array<detail::Plane, 6> frustum{};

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
    const detail::GpuMesh& mesh(MeshShape shape, int lod);
    GLuint texture(const std::string& path);
    const detail::SurfaceTextures& surface(const SurfaceDesc& desc);
    void setup_view(const Camera& camera, int width, int height);
    bool visible(const Vec3& centre, float radius) const;

    void draw_sky(const Camera& camera, float renderScale);
    // `ceiling`: the brightest channel a sunlit world may reach (kept under the bloom threshold).
    void draw_meshes(float ceiling);
    void draw_trails(float renderScale);
    void draw_lines(float renderScale);
    void draw_particles();
    void draw_flares(int width, int height);
    // Uploads and draws a stream with the sprite program and `tex`, or with the trail program
    // when tex is 0.
    void draw_stream(detail::SpriteStream& stream, GLuint tex, const Mat4& transform);
    void resolve_multisample(int width, int height);
    // `direct`: the scene was drawn straight into the window (see render()).
    void run_post(bool bloom, const PostVolume* volume, bool direct, int windowWidth,
                  int windowHeight);
    void fullscreen_pass(const gl::Target* target, int width, int height);
    void write_captures();
};

}  // namespace eng
