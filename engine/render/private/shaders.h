#pragma once
// Shader sources of the renderer. Each starts with "#version 330 core" and keeps to what
// OpenGL ES 3.0 also accepts (no implicit int-to-float conversions, explicit locations only
// for vertex inputs and fragment outputs, no uniform blocks), so gl::make_program can swap
// the first line for an ES context.

namespace eng::shaders {

// Lit meshes, one instance per body: model matrix, normal matrix, colour, emission.
inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vEmission;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vUV = aUV;
    vColor = iColor;
    vEmission = iEmission.rgb;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vEmission;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;  // the way the sun's light travels
uniform vec3 uSunColor;      // colour x intensity; black without a sun
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPositionRange[8];
uniform vec3 uPointColor[8];
uniform sampler2D uTexture;
uniform float uUseTexture;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec4 albedo = vColor;
    if (uUseTexture > 0.5) albedo *= texture(uTexture, vUV);
    vec3 toSun = -uSunDirection;
    float diffuse = max(dot(n, toSun), 0.0);
    vec3 toEye = normalize(uCameraPosition - vWorld);
    float specular = 0.0;
    if (diffuse > 0.0) specular = pow(max(dot(n, normalize(toSun + toEye)), 0.0), 32.0) * 0.25;
    vec3 light = uAmbient + uSunColor * diffuse;
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPositionRange[i].xyz - vWorld;
        float range = uPointPositionRange[i].w;
        float dist = length(d);
        float fall = clamp(1.0 - (dist * dist) / (range * range), 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 0.0001)), 0.0) * fall * fall;
    }
    fragColor = vec4(albedo.rgb * light + uSunColor * specular + vEmission, 1.0);
}
)";

// Worlds: a mesh with a made surface (two cube maps over the directions from its centre).
// The same instance layout as the lit meshes; the direction in the mesh's own frame picks the
// ground, and the normal matrix goes along unchanged to turn the ground's normals.
inline constexpr const char* kPlanetVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmission;
uniform mat4 uViewProj;
uniform float uInflate;  // a sphere's mesh is drawn this much larger, so it holds the sphere
out vec3 vWorld;
out vec3 vLocal;
out vec3 vNormal;
flat out vec3 vNormal0;
flat out vec3 vNormal1;
flat out vec3 vNormal2;
flat out vec4 vColor;
flat out vec3 vEmission;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition * uInflate, 1.0);
    vWorld = world.xyz;
    vLocal = aPosition;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vNormal0 = iNormal0;
    vNormal1 = iNormal1;
    vNormal2 = iNormal2;
    vColor = iColor;
    vEmission = iEmission.rgb;
    gl_Position = uViewProj * world;
}
)";

// The ground's colour and normal from the maps. A sphere is traced exactly: its slightly
// larger mesh only says where to look, each pixel finds where its ray meets the true sphere
// (or is dropped), so the outline is round and no facet shows at any size. Only open water (albedo
// alpha) glints. The lit colour rolls off smoothly below uCeiling, so a sunlit world keeps its
// colours and stays under the bloom threshold.
inline constexpr const char* kPlanetFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vLocal;
in vec3 vNormal;
flat in vec3 vNormal0;
flat in vec3 vNormal1;
flat in vec3 vNormal2;
flat in vec4 vColor;
flat in vec3 vEmission;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPositionRange[8];
uniform vec3 uPointColor[8];
uniform samplerCube uAlbedo;
uniform samplerCube uRelief;
uniform float uSphere;   // 1 when the mesh is a sphere (traced at uCentre, uRadius)
uniform float uShaped;   // 1 when the stored normals hold the mesh's own shape (rocks)
uniform vec3 uCentre;
uniform float uRadius;
uniform float uCeiling;  // the brightest a lit channel may become
uniform float uShell;    // outer radius of the air, 0 without air (spheres only)
uniform vec3 uAirColor;
layout(location = 0) out vec4 fragColor;
void main() {
    mat3 toWorld = mat3(vNormal0, vNormal1, vNormal2);  // the inverse transpose of the model
    vec3 dir = normalize(vLocal);
    vec3 world = vWorld;
    vec3 shape = normalize(vNormal);
    float air = 0.0;  // the glow of the air in front of the ground, as in kAirFragment
    if (uSphere > 0.5) {
        vec3 ray = normalize(vWorld - uCameraPosition);
        vec3 fromCentre = uCameraPosition - uCentre;
        float along = dot(fromCentre, ray);
        vec3 miss = fromCentre - ray * along;
        float miss2 = dot(miss, miss);
        float inside = uRadius * uRadius - miss2;
        if (inside < 0.0) discard;
        float depth = sqrt(inside);
        world = uCameraPosition + ray * (-along - depth);
        shape = (world - uCentre) / uRadius;
        dir = normalize(shape * toWorld);  // back into the mesh's frame
        if (uShell > 0.0) {
            float s2 = uShell * uShell;
            float g = (sqrt(max(s2 - miss2, 0.0)) - depth) /
                      (2.0 * sqrt(max(s2 - uRadius * uRadius, 1e-6)));
            air = g * g * smoothstep(-0.3, 0.5, dot(shape, -uSunDirection));
        }
    }
    vec4 ground = texture(uAlbedo, dir);
    vec3 bump = texture(uRelief, dir).xyz * 2.0 - 1.0;
    vec3 sphere = normalize(toWorld * dir);
    // A sphere's ground normals lean away from the sphere; a rock's ground lies on its lumps,
    // so its stored normals replace the faces' own.
    if (uSphere < 0.5 && uShaped > 0.5) shape = sphere;
    // Open water is flat: it takes the exact shape, free of the stored normals' rounding.
    vec3 n = normalize(shape + (normalize(toWorld * bump) - sphere) * (1.0 - ground.a));
    vec3 toSun = -uSunDirection;
    vec3 toEye = normalize(uCameraPosition - world);
    float facing = dot(shape, toSun);
    // Relief may shade the day side; it never lights ground the world turns away from the sun.
    float diffuse = max(dot(n, toSun), 0.0) * smoothstep(-0.12, 0.08, facing);
    vec3 light = uAmbient + uSunColor * diffuse;
    for (int i = 0; i < 8; ++i) {
        if (i >= uPointCount) break;
        vec3 d = uPointPositionRange[i].xyz - world;
        float range = uPointPositionRange[i].w;
        float dist = length(d);
        float fall = clamp(1.0 - (dist * dist) / (range * range), 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 0.0001)), 0.0) * fall * fall;
    }
    vec3 c = ground.rgb * vColor.rgb * light;
    float glint = pow(max(dot(shape, normalize(toSun + toEye)), 0.0), 40.0);
    c += uSunColor * (0.16 * ground.a * glint * step(0.0, facing));
    float top = max(c.r, max(c.g, c.b));
    float knee = uCeiling * 0.8;
    if (top > knee) {
        float room = uCeiling - knee;
        c *= (knee + room * (1.0 - exp(-(top - knee) / room))) / top;
    }
    // Half a step of dither keeps the long dark gradient toward the night side free of bands.
    float dither = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    vec3 glow = uAirColor * air;
    c = c + glow - c * glow;  // screen blending, as the air's own pass adds itself
    fragColor = vec4(c + vEmission + (dither - 0.5) / 255.0, 1.0);
}
)";

// A world's air: drawn on the inside of a shell a little larger than the world, added over
// what is behind, so only the ring beyond the world's outline is shaded here (over the disc
// the world's own shader adds the air in front of the ground). The glow follows the length of
// the view ray inside the air (brightest just along the limb, none at the shell's edge) and
// the sun's side of the world.
inline constexpr const char* kAirFragment = R"(#version 330 core
in vec3 vWorld;
uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uCentre;
uniform float uRadius;  // of the world
uniform float uShell;   // of the air's outer edge
uniform vec3 uAirColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 ray = normalize(vWorld - uCameraPosition);
    vec3 toCentre = uCentre - uCameraPosition;
    float along = dot(toCentre, ray);
    float miss2 = max(dot(toCentre, toCentre) - along * along, 0.0);
    float r2 = uRadius * uRadius;
    float s2 = uShell * uShell;
    float outer = sqrt(max(s2 - miss2, 0.0));
    float path = miss2 < r2 ? outer - sqrt(r2 - miss2) : 2.0 * outer;
    float g = clamp(path / (2.0 * sqrt(max(s2 - r2, 1e-6))), 0.0, 1.0);
    vec3 where = miss2 < r2 ? vWorld - uCentre : uCameraPosition + ray * along - uCentre;
    float lit = smoothstep(-0.3, 0.5, dot(normalize(where), -uSunDirection));
    fragColor = vec4(uAirColor * (g * g * lit), 1.0);
}
)";

// Star sky: points on the unit sphere, seen with the camera's rotation only.
inline constexpr const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec4 aStar;   // direction, brightness
layout(location = 1) in vec3 aColor;
uniform mat4 uViewProjRotation;
uniform float uPointSize;
out vec3 vColor;
void main() {
    vec4 p = uViewProjRotation * vec4(aStar.xyz, 1.0);
    gl_Position = vec4(p.xy, 0.0, p.w);
    gl_PointSize = uPointSize * (0.6 + aStar.w);
    vColor = aColor * aStar.w;
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Unlit, textured and coloured: trails, particles and flare sprites.
inline constexpr const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kSpriteFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUV) * vColor; }
)";

// Trail ribbons: the soft edge across the ribbon (vUV.y 0 to 1) is worked out here rather than
// read from the disc texture, which spares a software rasteriser a filtered sample for every
// pixel of every ribbon. A wide ribbon shows the disc's profile across its middle; one a pixel
// or two wide shows the mean the disc's small mipmap levels gave it (0.236), as it always has.
inline constexpr const char* kTrailFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
    float t = clamp(1.0 - abs(vUV.y * 2.0 - 1.0), 0.0, 1.0);
    float thin = clamp((fwidth(vUV.y) - 0.1) * 2.5, 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * mix(t * t * (3.0 - 2.0 * t), 0.236, thin));
}
)";

// A triangle that covers the whole target; vUV runs 0..1 across it.
inline constexpr const char* kFullscreenVertex = R"(#version 330 core
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Four bilinear taps one source texel either side of the target texel's centre: a 4x4 box of
// the source at a quarter of its size, or an overlapping 4x4 box at half its size. With a
// threshold >= 0 only what is brighter than it is kept, scaled so that full white keeps all
// of itself.
inline constexpr const char* kDownsampleFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTexture;
uniform vec2 uTexel;  // one texel of the source
uniform float uThreshold;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = texture(uTexture, vUV + uTexel * vec2(-1.0, -1.0)).rgb;
    c += texture(uTexture, vUV + uTexel * vec2(1.0, -1.0)).rgb;
    c += texture(uTexture, vUV + uTexel * vec2(-1.0, 1.0)).rgb;
    c += texture(uTexture, vUV + uTexel * vec2(1.0, 1.0)).rgb;
    c *= 0.25;
    if (uThreshold >= 0.0) {
        float bright = max(c.r, max(c.g, c.b));
        float k = clamp((bright - uThreshold) / max(1.0 - uThreshold, 0.05), 0.0, 1.0);
        c *= k;
    }
    fragColor = vec4(c, 1.0);
}
)";

// Nine-tap Gaussian along one axis, in five bilinear samples.
inline constexpr const char* kBlurFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uTexture;
uniform vec2 uStep;  // one texel along the blur axis
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 c = texture(uTexture, vUV).rgb * 0.2270270270;
    c += (texture(uTexture, vUV + uStep * 1.3846153846).rgb +
          texture(uTexture, vUV - uStep * 1.3846153846).rgb) * 0.3162162162;
    c += (texture(uTexture, vUV + uStep * 3.2307692308).rgb +
          texture(uTexture, vUV - uStep * 3.2307692308).rgb) * 0.0702702703;
    fragColor = vec4(c, 1.0);
}
)";

// The two blurred bloom levels as one glow, at the nearer level's size, so the pass to the
// window reads a single glow texture.
inline constexpr const char* kGlowFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uNear;
uniform sampler2D uFar;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uNear, vUV).rgb * 0.7 + texture(uFar, vUV).rgb * 0.9, 1.0);
}
)";

// The scene to the window: scaled up (kCompositeFragment), or texel for texel when it was drawn
// at the window's size (kCompositeExactFragment), a filtered sample less for every pixel of the
// window, which a software rasteriser feels.
inline constexpr const char* kCompositeFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUV).rgb, 1.0); }
)";

inline constexpr const char* kCompositeExactFragment = R"(#version 330 core
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(texelFetch(uScene, ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }
)";

// The glow's tiles: one texel per 8 x 8 block of the glow, holding the brightest glow of the
// block and of the texel around it (all a filtered sample inside the block can reach).
inline constexpr const char* kGlowTileFragment = R"(#version 330 core
uniform sampler2D uGlow;
layout(location = 0) out vec4 fragColor;
void main() {
    ivec2 last = textureSize(uGlow, 0) - 1;
    ivec2 base = ivec2(gl_FragCoord.xy) * 8 - 1;
    vec3 m = vec3(0.0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            m = max(m, texelFetch(uGlow, clamp(base + ivec2(x, y), ivec2(0), last), 0).rgb);
    fragColor = vec4(m, 1.0);
}
)";

// The glow added over the window, one quad per tile; a tile without glow collapses to nothing,
// so the window's pixels far from anything bright cost nothing. Tile t of the grid is made of
// vertices 6t to 6t + 5 (two triangles); no vertex buffer is needed.
inline constexpr const char* kGlowQuadVertex = R"(#version 330 core
uniform sampler2D uTiles;
uniform vec2 uTileUV;  // one tile's size in the glow's texture coordinates
out vec2 vUV;
void main() {
    int tile = gl_VertexID / 6;
    int corner = gl_VertexID - tile * 6;
    ivec2 count = textureSize(uTiles, 0);
    ivec2 t = ivec2(tile - (tile / count.x) * count.x, tile / count.x);
    int c = corner < 3 ? corner : (corner == 3 ? 2 : (corner == 4 ? 1 : 3));
    vec2 p = min((vec2(t) + vec2(float(c - (c / 2) * 2), float(c / 2))) * uTileUV, vec2(1.0));
    vUV = p;
    bool lit = dot(texelFetch(uTiles, t, 0).rgb, vec3(1.0)) > 0.0;
    gl_Position = lit ? vec4(p * 2.0 - 1.0, 0.0, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
}
)";

inline constexpr const char* kGlowQuadFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uGlow;
uniform float uBloom;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(uBloom * texture(uGlow, vUV).rgb, 1.0); }
)";

}  // namespace eng::shaders
