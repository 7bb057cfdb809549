/*
 * Turns JSON values into the render enums and the settings pointer, and registers the render
 * component types under their names. Each reader returns an empty string on success or a message
 * describing the bad value. The enum readers assign their output only after the name has matched,
 * so a failed read leaves the old value in place.
 */
#include "engine/render/render_registry.h"

#include "engine/core/world.h"
#include "engine/render/line.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"

namespace eng {

std::string FieldCodec<MeshShape>::read(const Json& j, MeshShape& out, LoadContext&) {
    // The type is tested first because extracting a string from another JSON type would fail.
    if (!j.is_string())
        return "expected a mesh name, found " + json_type_name(j);
    const std::string name = j.get<std::string>();
    if (auto shape = mesh_shape_from_name(name)) {
        out = *shape;
        return {};
    }
    // This list is written by hand, so a shape added to mesh_shape_from_name must be added here
    // too.
    return "unknown mesh '" + name + "' (sphere, box, cylinder, cone or rock)";
}

std::string FieldCodec<SurfaceKind>::read(const Json& j, SurfaceKind& out, LoadContext&) {
    if (!j.is_string())
        return "expected a surface kind, found " + json_type_name(j);
    const std::string name = j.get<std::string>();
    if (auto kind = surface_kind_from_name(name)) {
        out = *kind;
        return {};
    }
    return "unknown surface '" + name + "' (none, terran, desert, ice, rocky or gas)";
}

std::string FieldCodec<LightType>::read(const Json& j, LightType& out, LoadContext&) {
    if (!j.is_string())
        return "expected a light type, found " + json_type_name(j);
    const std::string name = j.get<std::string>();
    // The match is exact and case-sensitive: "point" is accepted, "Point" ends in the error.
    if (name == "directional") {
        out = LightType::Directional;
    } else if (name == "point") {
        out = LightType::Point;
    } else {
        return "unknown light type '" + name + "' (directional or point)";
    }
    return {};
}

std::string FieldCodec<RenderSettings*>::read(const Json& j, RenderSettings*& out,
                                              LoadContext& ctx) {
    // An explicit null is a valid value that clears the pointer, unlike the null from a failed
    // lookup below.
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (!j.is_string() || j.get<std::string>() != "Main")
        return "expected the render settings \"Main\", found " + json_type_name(j);
    // The pointer refers to the world's own service, not a copy. Without a world or that service,
    // the output becomes null and the read fails.
    out = ctx.world ? ctx.world->service<RenderSettings>() : nullptr;
    if (!out)
        return "this world has no render settings";
    return {};
}

void register_render_components(ComponentRegistry& registry) {
    registry.add<Camera>("Camera");
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<Light>("Light");
    registry.add<TrailRenderer>("TrailRenderer");
    registry.add<ParticleSystem>("ParticleSystem");
    registry.add<LensFlare>("LensFlare");
    registry.add<PostVolume>("PostVolume");
    registry.add<LineRenderer>("LineRenderer");
}

}  // namespace eng
