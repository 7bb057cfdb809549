// The render components in scene files: every field lands where it should, and bad values
// fail the load with a message that names the field.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/content.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// Each test writes a JSON object list into a temporary folder, loads it into the fixture's world
// and judges the load by the error text that comes back, where empty means success. One test then
// finds objects by name and compares their component fields; the other searches the text for
// expected fragments. SetUp has to come first, since it prepares the registry and makes the scenes
// folder that load writes into. The folder is deleted before and after each test, so files left by
// an interrupted run cannot leak into the next.
struct RenderSceneFiles : ::testing::Test {
    fs::path root = fs::temp_directory_path() / "orbit_render_scene_fields";
    eng::World world;
    void SetUp() override {
        test::prepare_registry();
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
    }
    void TearDown() override { fs::remove_all(root); }
    // Wraps the array in a format 1 scene and overwrites the same file on every call. The stream
    // is a temporary that closes at the end of its statement, so the whole text is on disk before
    // the loader opens it. The world is not cleared between calls, and the content library lasts
    // only until this returns.
    std::string load(const std::string& objectsJson) {
        std::ofstream(root / "scenes/s.json") << R"({"format": 1, "objects": )" + objectsJson + "}";
        eng::ContentLibrary content(root.string());
        std::string error;
        eng::load_scene(world, content, "s", error);
        return error;
    }
};

// Fields with no expectation of their own, such as nearClipPlane or startSpeed, still count here:
// an unknown field name is reported as an error, so the empty error shows that the loader knows
// them all.
TEST_F(RenderSceneFiles, EveryComponentReadsItsFields) {
    const std::string error = load(R"([
      {"name": "Camera", "components": [{"type": "Camera", "fieldOfView": 45, "nearClipPlane": 0.5,
        "farClipPlane": 900, "backgroundColor": [0.1, 0.2, 0.3, 1], "starfield": false, "depth": 3}]},
      {"name": "Sun", "components": [{"type": "Light", "lightType": "directional", "color": [1, 0.9, 0.8, 1],
        "intensity": 1.5, "range": 20},
        {"type": "LensFlare", "intensity": 0.7, "color": [1, 1, 0.5, 1], "size": 2}]},
      {"name": "Rock", "components": [{"type": "MeshRenderer", "mesh": "rock", "color": [0.5, 0.4, 0.3, 1],
        "emission": [0, 0.2, 0, 1], "texture": "rock.png", "surface": "rocky", "surfaceSeed": 42,
        "seaColor": [0.1, 0.1, 0.1, 1], "landColor": [0.4, 0.4, 0.4, 1], "highlandColor": [0.6, 0.6, 0.6, 1],
        "iceColor": [0.9, 0.9, 1, 1], "seaLevel": 0.2, "iceCaps": 0, "relief": 0.8, "craters": 25,
        "atmosphere": 0.03, "atmosphereColor": [0.8, 0.5, 0.3, 1]},
        {"type": "TrailRenderer", "time": 2.5, "startWidth": 0.4, "endWidth": 0.1,
         "startColor": [1, 0, 0, 1], "endColor": [0, 0, 1, 0], "emitting": false, "minVertexDistance": 0.2},
        {"type": "ParticleSystem", "burstCount": 12, "startLifetime": 0.8, "looping": true, "duration": 2,
         "startSpeed": 3, "startSize": 0.3, "playOnAwake": false,
         "sizeOverLifetime": {"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]}}]},
      {"name": "Post", "components": [{"type": "PostVolume", "bloomActive": false, "bloomThreshold": 0.6,
        "bloomIntensity": 2}]}
    ])");
    // Stops the test when the load fails, because the lookups below use the found objects and
    // components without a null check.
    ASSERT_EQ(error, "");
    auto* camera = world.find("Camera")->get_component<eng::Camera>();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 45.0f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 900.0f);
    EXPECT_FALSE(camera->starfield);
    EXPECT_EQ(camera->depth, 3);
    auto* light = world.find("Sun")->get_component<eng::Light>();
    // In the file "type" names the component, so the light's own type travels under the key
    // "lightType" and lands in the member called type.
    EXPECT_EQ(light->type, eng::LightType::Directional);
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    EXPECT_FLOAT_EQ(world.find("Sun")->get_component<eng::LensFlare>()->intensity, 0.7f);
    auto* mesh = world.find("Rock")->get_component<eng::MeshRenderer>();
    // Mesh and surface names become enum values on loading, while the texture stays the string
    // from the file.
    EXPECT_EQ(mesh->mesh, eng::MeshShape::Rock);
    EXPECT_EQ(mesh->texture, "rock.png");
    EXPECT_FLOAT_EQ(mesh->emission.y, 0.2f);
    EXPECT_EQ(mesh->surface, eng::SurfaceKind::Rocky);
    EXPECT_EQ(mesh->surfaceSeed, 42);
    EXPECT_EQ(mesh->craters, 25);
    EXPECT_FLOAT_EQ(mesh->seaLevel, 0.2f);
    EXPECT_FLOAT_EQ(mesh->iceCaps, 0.0f);
    EXPECT_FLOAT_EQ(mesh->relief, 0.8f);
    EXPECT_FLOAT_EQ(mesh->highlandColor.x, 0.6f);
    EXPECT_FLOAT_EQ(mesh->atmosphere, 0.03f);
    EXPECT_FLOAT_EQ(mesh->atmosphereColor.y, 0.5f);
    auto* trail = world.find("Rock")->get_component<eng::TrailRenderer>();
    EXPECT_FLOAT_EQ(trail->time(), 2.5f);
    EXPECT_FALSE(trail->emitting);
    // Blue is 1 in endColor and 0 in startColor, so reading one into the other would show here.
    EXPECT_FLOAT_EQ(trail->endColor.z, 1.0f);
    auto* ps = world.find("Rock")->get_component<eng::ParticleSystem>();
    EXPECT_EQ(ps->burstCount, 12);
    EXPECT_TRUE(ps->looping);
    EXPECT_TRUE(ps->is_stopped()) << "not played on awake";
    // Start size times the curve: the keys fall from 1 at time 0 to 0 at time 1, which gives 0.5
    // halfway, and 0.3 * 0.5 = 0.15.
    EXPECT_FLOAT_EQ(ps->size_at(0.5f), 0.15f);
    auto* post = world.find("Post")->get_component<eng::PostVolume>();
    EXPECT_FALSE(post->bloomActive);
    EXPECT_FLOAT_EQ(post->bloomIntensity, 2.0f);
}

TEST_F(RenderSceneFiles, BadValuesNameTheField) {
    struct Case {
        const char* objects;
        // Each fragment must occur somewhere in the error; their order and the words between them
        // are left free.
        std::vector<std::string> mentions;
    };
    // A name outside the known set and a value of the wrong JSON type are separate cases with
    // different messages: mesh "cube" is an unknown mesh, mesh 3 is told that a mesh name is
    // wanted. A fraction such as 2.5 is refused for craters rather than rounded.
    const Case cases[] = {
        {R"([{"name": "B", "components": [{"type": "MeshRenderer", "mesh": "cube"}]}])",
         {"'B'", "MeshRenderer.mesh", "unknown mesh 'cube'"}},
        {R"([{"name": "B", "components": [{"type": "MeshRenderer", "mesh": 3}]}])",
         {"MeshRenderer.mesh", "mesh name"}},
        {R"([{"name": "P", "components": [{"type": "MeshRenderer", "surface": "lava"}]}])",
         {"s.json", "'P'", "MeshRenderer.surface", "unknown surface 'lava'"}},
        {R"([{"name": "P", "components": [{"type": "MeshRenderer", "surface": true}]}])",
         {"'P'", "MeshRenderer.surface", "surface kind"}},
        {R"([{"name": "P", "components": [{"type": "MeshRenderer", "craters": 2.5}]}])",
         {"'P'", "MeshRenderer.craters"}},
        {R"([{"name": "L", "components": [{"type": "Light", "lightType": "spot"}]}])",
         {"'L'", "Light.lightType", "unknown light type 'spot'"}},
        {R"([{"name": "C", "components": [{"type": "Camera", "fieldOfView": "wide"}]}])",
         {"Camera.fieldOfView", "expected a number"}},
        {R"([{"name": "T", "components": [{"type": "TrailRenderer", "length": 2}]}])",
         {"TrailRenderer.length", "unknown field"}},
    };
    for (const Case& c : cases) {
        // A load that wrongly succeeds returns an empty string, which contains none of the
        // fragments, so it fails the checks below as well.
        const std::string error = load(c.objects);
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << error << "\nmissing: " << m;
    }
}

}  // namespace
