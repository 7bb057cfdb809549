// Set-up of the renderer's GL state: the programs and their uniforms, the star and sprite
// buffers, the built-in sprite textures, and the caches filled on first use (one GPU mesh per
// shape and level of detail, one texture per file). Also the lists of drawables it tracks.

#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/render/private/renderer_impl.h"
#include "engine/render/private/shaders.h"
#include "engine/render/window.h"

namespace eng {

using detail::GpuMesh;
using detail::kStarCount;
using detail::SpriteStream;
using detail::SpriteVertex;

namespace {

// Builds a square RGBA picture of white texels whose alpha depends only on the distance from the
// centre: a soft disc that fades outwards, or a soft ring when ring is set. The result holds size
// * size * 4 bytes, row by row.
std::vector<unsigned char> radial_texture(int size, bool ring) {
    std::vector<unsigned char> px(static_cast<size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The half texel takes the sample at the texel's centre, which keeps the picture
            // symmetric: at size 64, x = 0 gives -0.984 and x = 63 gives +0.984. A distance of 1
            // is the circle that touches the edges; the corners lie beyond it.
            const float fx =
                (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float fy =
                (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            const float r = std::sqrt(fx * fx + fy * fy);
            float a;
            if (ring) {
                // A bell curve around radius 0.8: alpha is 1 on the circle itself and falls to
                // about 0.37 at radii 0.68 and 0.92, where d is -1 and +1.
                const float d = (r - 0.8f) / 0.12f;
                a = std::exp(-d * d);
            } else {
                // Smoothstep from the rim to the centre: r = 0.5 gives t = 0.5 and alpha 0.5, with
                // no visible crease at either end. The clamp holds the corners, where r is above
                // 1, at alpha 0.
                const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
                a = t * t * (3.0f - 2.0f * t);
            }
            unsigned char* p = &px[static_cast<size_t>((y * size + x) * 4)];
            // The colour stays white even where alpha is 0, so blending between neighbouring
            // texels cannot pull dark colour into the soft edge.
            p[0] = p[1] = p[2] = 255;
            // Adding 0.5 before the cast rounds to the nearest byte instead of down: alpha 0.5
            // becomes 128, and 1 becomes 255 without overflowing.
            p[3] = static_cast<unsigned char>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return px;
}

}  // namespace

// Searches the lower-cased name for known fragments, so case and any version text around them do
// not matter. A null name, which glGetString returns on failure, counts as hardware.
bool is_software_renderer(const char* glRenderer) {
    if (!glRenderer)
        return false;
    std::string name(glRenderer);
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can become.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
        if (name.find(soft) != std::string::npos)
            return true;
    return false;
}

// Needs the window's context current. A false result leaves the Renderer alive but not ok:
// draw_frame then only clears the window to black, and the destructor still calls destroy_gl.
bool Renderer::Impl::init() {
    gles = window.gles();
    software = is_software_renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Stays 0 if the query fails, so an unknown depth buffer counts as none. The window's own
    // framebuffer names this attachment GL_DEPTH, unlike a framebuffer object's
    // GL_DEPTH_ATTACHMENT.
    GLint depthBits = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    // With fewer than 16 depth bits, draw_frame never draws the scene straight into the window and
    // goes through the offscreen target instead. Reading the error here also clears it, so a
    // refused query does not by itself fail the check at the end of init.
    windowDepth = glGetError() == GL_NO_ERROR && depthBits >= 16;
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // draw_frame limits the requested samples by this value, so it must be at least 1: asking for
    // 8 where the GL offers 4 gives 4.
    maxSamples = std::max(1, static_cast<int>(samples));
    meshProgram = gl::make_program(gles, "mesh", shaders::kMeshVertex, shaders::kMeshFragment);
    skyProgram = gl::make_program(gles, "sky", shaders::kSkyVertex, shaders::kSkyFragment);
    spriteProgram =
        gl::make_program(gles, "sprite", shaders::kSpriteVertex, shaders::kSpriteFragment);
    // Shares the sprite vertex shader, so trails and sprites both read the SpriteVertex layout set
    // up below; a change to that shader's inputs affects both programs.
    trailProgram = gl::make_program(gles, "trail", shaders::kSpriteVertex, shaders::kTrailFragment);
    downProgram = gl::make_program(gles, "downsample", shaders::kFullscreenVertex,
                                   shaders::kDownsampleFragment);
    blurProgram =
        gl::make_program(gles, "blur", shaders::kFullscreenVertex, shaders::kBlurFragment);
    glowProgram =
        gl::make_program(gles, "glow", shaders::kFullscreenVertex, shaders::kGlowFragment);
    glowTileProgram = gl::make_program(gles, "glow tiles", shaders::kFullscreenVertex,
                                       shaders::kGlowTileFragment);
    glowQuadProgram =
        gl::make_program(gles, "glow quads", shaders::kGlowQuadVertex, shaders::kGlowQuadFragment);
    compositePrograms[0] = gl::make_program(gles, "composite", shaders::kFullscreenVertex,
                                            shaders::kCompositeFragment);
    compositePrograms[1] = gl::make_program(gles, "composite exact", shaders::kFullscreenVertex,
                                            shaders::kCompositeExactFragment);
    planetProgram =
        gl::make_program(gles, "planet", shaders::kPlanetVertex, shaders::kPlanetFragment);
    // Uses the mesh vertex shader, so it reads the same vertex and per-instance attributes that
    // mesh() lays out.
    airProgram = gl::make_program(gles, "air", shaders::kMeshVertex, shaders::kAirFragment);
    // One missing program fails the whole set-up, so no pass has to check its own program. The
    // return comes before any buffer or texture is made.
    if (!meshProgram || !skyProgram || !spriteProgram || !trailProgram || !downProgram ||
        !blurProgram || !glowProgram || !glowTileProgram || !glowQuadProgram ||
        !compositePrograms[0] || !compositePrograms[1] || !planetProgram || !airProgram)
        return false;

    // A name the linked program does not use gives -1, and GL silently ignores values set at -1. A
    // misspelt uniform therefore shows up as a wrong picture, not as an error here.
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
    pu.viewProj = u(planetProgram, "uViewProj");
    pu.cameraPosition = u(planetProgram, "uCameraPosition");
    pu.sunDirection = u(planetProgram, "uSunDirection");
    pu.sunColor = u(planetProgram, "uSunColor");
    pu.ambient = u(planetProgram, "uAmbient");
    pu.pointCount = u(planetProgram, "uPointCount");
    pu.pointPositionRange = u(planetProgram, "uPointPositionRange");
    pu.pointColor = u(planetProgram, "uPointColor");
    pu.albedo = u(planetProgram, "uAlbedo");
    pu.relief = u(planetProgram, "uRelief");
    pu.sphere = u(planetProgram, "uSphere");
    pu.shaped = u(planetProgram, "uShaped");
    pu.shell = u(planetProgram, "uShell");
    pu.airColor = u(planetProgram, "uAirColor");
    pu.centre = u(planetProgram, "uCentre");
    pu.radius = u(planetProgram, "uRadius");
    pu.inflate = u(planetProgram, "uInflate");
    pu.ceiling = u(planetProgram, "uCeiling");
    au.viewProj = u(airProgram, "uViewProj");
    au.cameraPosition = u(airProgram, "uCameraPosition");
    au.sunDirection = u(airProgram, "uSunDirection");
    au.centre = u(airProgram, "uCentre");
    au.radius = u(airProgram, "uRadius");
    au.shell = u(airProgram, "uShell");
    au.airColor = u(airProgram, "uAirColor");
    skyViewProj = u(skyProgram, "uViewProjRotation");
    skyPointSize = u(skyProgram, "uPointSize");
    spriteTransform = u(spriteProgram, "uTransform");
    spriteTexture = u(spriteProgram, "uTexture");
    trailTransform = u(trailProgram, "uTransform");
    downTexture = u(downProgram, "uTexture");
    downTexel = u(downProgram, "uTexel");
    downThreshold = u(downProgram, "uThreshold");
    blurTexture = u(blurProgram, "uTexture");
    blurStep = u(blurProgram, "uStep");
    glowNear = u(glowProgram, "uNear");
    glowFar = u(glowProgram, "uFar");
    glowTileSource = u(glowTileProgram, "uGlow");
    glowQuadTiles = u(glowQuadProgram, "uTiles");
    glowQuadTileUV = u(glowQuadProgram, "uTileUV");
    glowQuadGlow = u(glowQuadProgram, "uGlow");
    glowQuadBloom = u(glowQuadProgram, "uBloom");
    for (int i = 0; i < 2; ++i)
        compositeScene[i] = u(compositePrograms[i], "uScene");

    // Has to exist before mesh() first runs, since each mesh's vertex array is set up with this
    // one buffer in mind for its per-instance data.
    glGenBuffers(1, &instanceBuffer);
    // Gets no attributes: a core profile refuses to draw with no vertex array bound, even when the
    // shader reads no vertex data.
    glGenVertexArrays(1, &emptyVao);

    // Stars: a fixed pattern, the same every run. Most are faint; a few are bright.
    {
        std::vector<float> stars;
        stars.reserve(kStarCount * 7);
        // The state of this xorshift generator must not start at zero, as every step would then
        // give zero again.
        uint32_t s = 0x2545F491u;
        auto next = [&s]() {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Keeps the top 24 bits, which a float holds exactly, and divides by 2 to the 24th.
            // The result lies in [0, 1): the largest is 16777215 / 16777216, so it never rounds up
            // to 1.
            return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
        };
        for (int i = 0; i < kStarCount; ++i) {
            // An even height and an even angle spread the stars evenly over the sphere, without
            // crowding at the poles. For z = 0.6 the circle at that height has radius 0.8. Each
            // star takes four numbers in a fixed order (height, angle, brightness, tint), so one
            // more call to next() would move every later star.
            const float z = 2.0f * next() - 1.0f;
            const float a = 2.0f * kPi * next();
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            // The fourth power pushes most values down: a draw of 0.5 gives brightness 0.20 and
            // one of 0.9 gives 0.71, so half the stars stay below about 0.2.
            const float b = 0.15f + 0.85f * std::pow(next(), 4.0f);
            const float tint = next();
            // About a fifth of the stars come out bluish, 15 percent warm and the rest white.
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
        // The first four of the seven floats go in as one attribute, the direction with the
        // brightness as its fourth component. The colour follows 16 bytes into the 28-byte stride;
        // both must match the order of the insert above.
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                              reinterpret_cast<void*>(4 * sizeof(float)));
        glBindVertexArray(0);
    }

    for (SpriteStream* s : {&trailStream, &alphaParticles, &addParticles, &flareStream,
                            &flareRingStream, &lineStream, &lineMarks}) {
        glGenVertexArrays(1, &s->vao);
        glGenBuffers(1, &s->vbo);
        glGenBuffers(1, &s->ibo);
        glBindVertexArray(s->vao);
        glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
        // The index buffer's binding is stored in the bound vertex array, so this has to follow
        // glBindVertexArray. Each attribute pointer likewise remembers the vertex buffer bound
        // when it is set. The buffers themselves get no contents here.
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
    // The ring's falloff of 0.12 covers about 8 texels at this size; at the disc's 64 it would
    // have only 4.
    ringTexture = gl::make_texture(128, 128, radial_texture(128, true).data(), true);
    if (!gles) {
        // Desktop GL ignores the point size a vertex shader writes unless this is on; GL ES always
        // uses it.
        glEnable(GL_PROGRAM_POINT_SIZE);
        // Cube maps filter across their faces' edges (always so on GL ES 3.0).
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    }
    // GL errors pile up until read, so this one check covers the buffers, vertex arrays and
    // textures made above.
    return glGetError() == GL_NO_ERROR;
}

// The context that made these objects must be current, which the Renderer's destructor sees to
// first. It also runs after a failed init, where programs that could not be made are 0 and are
// passed over.
void Renderer::Impl::destroy_gl() {
    for (GLuint p : {meshProgram, skyProgram, spriteProgram, trailProgram, downProgram, blurProgram,
                     glowProgram, glowTileProgram, glowQuadProgram, compositePrograms[0],
                     compositePrograms[1], planetProgram, airProgram})
        if (p)
            glDeleteProgram(p);
    // The cache holds plain GL names that nothing frees by themselves, so they have to be deleted
    // before the map is cleared.
    for (auto& [key, m] : gpuMeshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    gpuMeshes.clear();
    for (SpriteStream* s : {&trailStream, &alphaParticles, &addParticles, &flareStream,
                            &flareRingStream, &lineStream, &lineMarks}) {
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
    // A texture that failed to load is stored as 0 and has nothing to delete.
    for (auto& [path, t] : textures)
        if (t)
            glDeleteTextures(1, &t);
    textures.clear();
    for (auto& [desc, maps] : surfaces) {
        glDeleteTextures(1, &maps.albedo);
        glDeleteTextures(1, &maps.relief);
    }
    surfaces.clear();
    for (gl::Target* t :
         {&scene, &multisample, &half, &quarterA, &quarterB, &eighthA, &eighthB, &glowTiles})
        t->destroy();
}

template <class T>
static void track_all(const World& world, detail::RenderList<T>& list) {
    for (T* c : world.find_components<T>())
        if (c->is_active_and_enabled())
            list.add(*c);
}

// Components that became active before the renderer was provided found no Renderer in track_render
// and were not listed; this catches up with them. Later changes arrive through track_render, so it
// runs once, at the end of the constructor.
void Renderer::Impl::track_existing() {
    AllocateBeside beside(&world);
    detail::DrawLists& l = lists();
    track_all(world, l.cameras);
    track_all(world, l.meshes);
    track_all(world, l.lights);
    track_all(world, l.trails);
    track_all(world, l.particles);
    track_all(world, l.flares);
    track_all(world, l.volumes);
    track_all(world, l.lines);
}

// Runs after the Renderer service is withdrawn: a component that changes state later finds no
// renderer in track_render and leaves the lists alone.
void Renderer::Impl::untrack_all() {
    detail::DrawLists& l = lists();
    l.cameras.reset();
    l.meshes.reset();
    l.lights.reset();
    l.trails.reset();
    l.particles.reset();
    l.flares.reset();
    l.volumes.reset();
    l.lines.reset();
}

// Builds the mesh on the first request for a shape and level and returns the kept one afterwards.
// Building ends with no vertex array bound, so a caller must bind the one it draws with after this
// call, not before.
const GpuMesh& Renderer::Impl::mesh(MeshShape shape, int lod) {
    const int key = detail::mesh_index(shape, lod);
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
    // Indices are 16-bit, so a mesh can address at most 65536 vertices and must be drawn with
    // GL_UNSIGNED_SHORT.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Per-instance attributes come from the shared instance buffer; their offsets are set
    // for each batch.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Locations 0 to 2 belong to the vertex and 3 to 11 to the instance. A divisor of 1 moves
    // these nine on once per instance instead of once per vertex.
    for (GLuint loc = 3; loc <= 11; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.triangles = data.triangle_count();
    // Flat triangles cut inside the round sphere of radius 0.5 that they stand for. This finds how
    // close to the centre any of them comes, and from that the scale at which the whole mesh
    // encloses the true sphere.
    if (shape == MeshShape::Sphere) {
        float nearest = 0.5f;
        for (size_t i = 0; i + 2 < data.indices.size(); i += 3) {
            const Vec3 a = data.vertices[data.indices[i]].position;
            const Vec3 b = data.vertices[data.indices[i + 1]].position;
            const Vec3 c = data.vertices[data.indices[i + 2]].position;
            const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
            // With a unit normal, the dot product with any corner is the distance of the
            // triangle's plane from the centre; abs makes the winding irrelevant. A triangle
            // without area gives NaN, which std::min drops because nearest is its first argument.
            nearest = std::min(nearest, std::abs(glm::dot(n, a)));
        }
        // If the closest plane lies at 0.48, the scale is 0.5 / 0.48 * 1.001, about 1.043. The
        // extra thousandth leaves room for rounding, and the floor of 0.1 keeps the scale from
        // passing about 5.
        m.inflate = 0.5f / std::max(nearest, 0.1f) * 1.001f;
    }
    return gpuMeshes.emplace(key, m).first->second;
}

// Returns 0 for an empty path and for a texture that could not be loaded, so callers have to treat
// 0 as no texture.
GLuint Renderer::Impl::texture(const std::string& path) {
    if (path.empty())
        return 0;
    auto it = textures.find(path);
    if (it != textures.end())
        return it->second;
    // Textures are read from below the content folder only, as scenes are: the scene loader
    // refuses any other path, and one set in code is refused here.
    std::filesystem::path file = std::filesystem::path(config.contentRoot) / path;
    int w = 0, h = 0, n = 0;
    // This text is logged when the path check fails, because the read that would replace it is
    // then skipped.
    std::string bytes, error = "not a path below the content folder";
    unsigned char* pixels = nullptr;
    if (is_contained_path(path) &&
        read_regular_file(file.string(), kMaxContentFileBytes, bytes, error)) {
        // The flip is a global setting of stb_image, so it is put back right after the decode;
        // other images decoded later would otherwise come out upside down.
        stbi_set_flip_vertically_on_load(1);  // GL's first row is the bottom one
        // The final 4 asks for RGBA whatever the file holds; n only reports the file's own channel
        // count. The length is passed as an int, so the content size limit has to stay within that
        // range.
        pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                       static_cast<int>(bytes.size()), &w, &h, &n, 4);
        stbi_set_flip_vertically_on_load(0);
        if (!pixels)
            error = file.string() + ": " +
                    (stbi_failure_reason() ? stbi_failure_reason() : "unknown error");
    }
    GLuint tex = 0;
    if (pixels) {
        tex = gl::make_texture(w, h, pixels, true, true);
        stbi_image_free(pixels);
    } else {
        log("render: cannot read texture '{}' ({}); drawing without it", path, error);
    }
    textures.emplace(path, tex);  // a failed load is remembered, so it is reported once
    return tex;
}

namespace {

// Texels along a surface map's edge: a world that fills a 1280 x 720 screen shows about two
// screen pixels per texel at its centre, and one map costs some tens of milliseconds to make.
constexpr int kSurfaceSize = 256;

// Faces must come in GL's order, +X, -X, +Y, -Y, +Z, -Z, since the loop counts up from the first
// target. Each needs size * size * 4 bytes, 262144 at size 256; the upload reads that many without
// checking.
GLuint cube_texture(const std::array<std::vector<uint8_t>, 6>& faces, int size) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_CUBE_MAP, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), 0, GL_RGBA8, size,
                     size, 0, GL_RGBA, GL_UNSIGNED_BYTE, faces[static_cast<size_t>(f)].data());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Has to follow the upload of all six faces. The minifying filter reads mip levels, and
    // without them the texture is incomplete and samples as black.
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return tex;
}

}  // namespace

// Equal descriptions share one pair of maps. Each new one is generated during the call, which
// makes that frame slower, and is kept until destroy_gl. At 256 texels a pair takes about 4 MiB
// with its mip levels, so a description that keeps changing keeps adding to that.
const detail::SurfaceTextures& Renderer::Impl::surface(const SurfaceDesc& desc) {
    auto it = surfaces.find(desc);
    if (it != surfaces.end())
        return it->second;
    const SurfaceMaps maps = generate_surface(desc, kSurfaceSize);
    detail::SurfaceTextures t;
    t.albedo = cube_texture(maps.albedo, maps.size);
    t.relief = cube_texture(maps.relief, maps.size);
    return surfaces.emplace(desc, t).first->second;
}

// Only a strictly greater depth replaces the best so far, so among equals the camera listed first
// wins: depths 0, 5, 5 pick the second. With no camera listed it returns null, and draw_frame then
// clears to black and skips the scene passes.
Camera* Renderer::Impl::main_camera() const {
    Camera* best = nullptr;
    for (Camera* c : lists().cameras.items)
        if (!best || c->depth > best->depth)
            best = c;
    return best;
}

}  // namespace eng
