// Scene and template files: bad files fail as a whole with a message that says where.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/content.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// A content folder of its own for each test, with files written by the test.
struct SceneFiles : ::testing::Test {
    fs::path root = fs::temp_directory_path() /
                    ("orbit_scene_files_" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        test::prepare_registry();
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(root / relative) << text;
    }

    // Loads scenes/s.json into a fresh world; returns the error ("" on success).
    std::string load(const std::string& objectsJson) {
        write("scenes/s.json", R"({"format": 1, "objects": )" + objectsJson + "}");
        eng::ContentLibrary content(root.string());
        eng::World world;
        std::string error;
        const bool ok = eng::load_scene(world, content, "s", error);
        EXPECT_EQ(ok, error.empty());
        if (!ok) {
            EXPECT_TRUE(world.roots().empty()) << "a failed load leaves nothing behind";
        }
        return error;
    }
};

TEST_F(SceneFiles, ErrorsNameFileObjectAndField) {
    struct Case {
        const char* objects;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "No_Such_CS"}]}]}])",
         {"s.json", "'A/B'", "unknown component type 'No_Such_CS'"}},
        {R"([{"name": "P", "components": [{"type": "Planet_Gravity_CS", "Gravity": 3}]}])",
         {"s.json", "'P'", "Planet_Gravity_CS.Gravity", "unknown field"}},
        {R"([{"name": "P", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Nowhere/Else"}]}])",
         {"'P'", "Planet_Gravity_CS.Planet_Transform", "'Nowhere/Else' leads to no object"}},
        {R"([{"name": "P", "components": [{"type": "Planet_Gravity_CS", "Radius": "big"}]}])",
         {"'P'", "Planet_Gravity_CS.Radius", "expected a number"}},
        {R"([{"name": "P", "components": [{"type": "Planet_Gravity_CS", "forceCurve": {"keys": [{"time": 0}]}}]}])",
         {"Planet_Gravity_CS.forceCurve", "\"value\""}},
        {R"([{"name": "P", "position": [0, 0]}])", {"'P'", "position", "3 numbers"}},
        {R"([{"name": "P", "layer": 40}])", {"'P'", "layer", "0 to 31"}},
        {R"([{"name": "P", "colour": "red"}])", {"'P'", "colour", "unknown field"}},
        {R"([{"components": []}])", {"needs a \"name\""}},
    };
    for (const Case& c : cases) {
        const std::string error = load(c.objects);
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << error << "\nshould mention " << m;
    }
}

TEST_F(SceneFiles, BrokenFilesAreRefusedWithTheirName) {
    write("scenes/bad.json", R"({"format": 1, "objects": [)");
    write("scenes/old.json", R"({"format": 7, "objects": []})");
    eng::ContentLibrary content(root.string());
    eng::World world;
    std::string error;
    EXPECT_FALSE(eng::load_scene(world, content, "bad", error));
    EXPECT_NE(error.find("bad.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_scene(world, content, "old", error));
    EXPECT_NE(error.find("format 7"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_scene(world, content, "missing", error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_scene(world, content, "../escape", error)) << "names stay below scenes/";
}

TEST_F(SceneFiles, ReferencesResolveAfterTheWholeFileIsBuilt) {
    // The planet refers forward to an object written after it.
    const std::string error = load(R"([
        {"name": "P", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Later/Centre"}]},
        {"name": "Later", "children": [{"name": "Centre"}]}])");
    EXPECT_EQ(error, "");
}

TEST_F(SceneFiles, TemplateErrorsNameTheTemplateFile) {
    write("templates/craft.json", R"({"format": 1, "root": {"name": "Craft", "children": [
        {"name": "Body", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Missing"}]}]}})");
    eng::ContentLibrary content(root.string());
    std::string error;
    EXPECT_EQ(content.get_template("craft", error), nullptr);
    EXPECT_NE(error.find("craft.json"), std::string::npos) << error;
    EXPECT_NE(error.find("'Craft/Body'"), std::string::npos) << error;
    EXPECT_NE(error.find("'Missing' leads to no object"), std::string::npos) << error;

    write("templates/loop.json", R"({"format": 1, "root": {"name": "Loop"}})");
    EXPECT_NE(content.get_template("loop", error), nullptr) << error;
}

TEST(ShippedContent, EveryBuildSceneLoads) {
    test::HeadlessEngine headless;
    const auto& scenes = headless.engine().content().build_list();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        std::string error;
        EXPECT_TRUE(headless.engine().load_scene(scene, error)) << scene << ": " << error;
        headless.frames(2);
    }
    // Every template file compiles too.
    for (const auto& entry : fs::directory_iterator(test::content_root() + "/templates")) {
        if (entry.path().extension() != ".json")
            continue;
        std::string error;
        EXPECT_NE(headless.engine().content().get_template(entry.path().stem().string(), error),
                  nullptr)
            << error;
    }
}

}  // namespace
