#pragma once
// Scene-file registration of the render components: "Camera", "MeshRenderer", "Light",
// "TrailRenderer", "ParticleSystem", "LensFlare", "PostVolume", "LineRenderer", with their
// fields under the names their members have. Meshes and light types are written as strings
// ("sphere", "box", "cylinder", "cone", "rock"; "directional", "point"), and so are planet
// surfaces ("none", "terran", "desert", "ice", "rocky", "gas").

#include "engine/io/registry.h"
#include "engine/render/components.h"
#include "engine/render/render_settings.h"

namespace eng {

template <>
struct FieldCodec<MeshShape> {
    static std::string read(const Json& j, MeshShape& out, LoadContext& ctx);
};

template <>
struct FieldCodec<SurfaceKind> {
    static std::string read(const Json& j, SurfaceKind& out, LoadContext& ctx);
};

template <>
struct FieldCodec<LightType> {
    static std::string read(const Json& j, LightType& out, LoadContext& ctx);
};

// The render pipeline's settings: "Main", the world's RenderSettings service.
template <>
struct FieldCodec<RenderSettings*> {
    static std::string read(const Json& j, RenderSettings*& out, LoadContext& ctx);
};

void register_render_components(ComponentRegistry& registry);

}  // namespace eng
