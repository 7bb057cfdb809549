// Scene and template files: bad files fail as a whole with a message that says where.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "engine/core/stage_memory.h"
#include "engine/io/content.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// A content folder of its own for each test, with files written by the test.
struct SceneFiles : ::testing::Test {
    // Named after the running test, so tests don't share files. SetUp clears what an interrupted
    // run may have left.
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
    // The folder must exist already, since a stream doesn't create one; a failed write goes
    // unreported here.
    void write(const std::string& relative, const std::string& text) {
        std::ofstream(root / relative) << text;
    }

    // Loads scenes/s.json into a fresh world; returns the error ("" on success).
    std::string load(const std::string& objectsJson) {
        // The cases supply just the array of objects; the frame around it is always valid, so an
        // error comes from the objects.
        write("scenes/s.json", R"({"format": 1, "objects": )" + objectsJson + "}");
        // Library and world are new for each call, so nothing from an earlier s.json can affect
        // the result.
        eng::ContentLibrary content(root.string());
        eng::World world;
        std::string error;
        const bool ok = eng::load_scene(world, content, "s", error);
        // Success and message must agree: a failure without a text or a success with one fails
        // here, whatever the case itself checks.
        EXPECT_EQ(ok, error.empty());
        if (!ok) {
            EXPECT_TRUE(world.roots().empty()) << "a failed load leaves nothing behind";
        }
        return error;
    }
};

// Each fragment is searched for on its own, so the wording between them may change. The two cases
// that start at "s.json: object" pin the order of the whole place too.
TEST_F(SceneFiles, ErrorsNameFileObjectAndField) {
    struct Case {
        const char* objects;
        std::vector<std::string> mentions;
    };
    // An object is named by its path from the root, so B below A is 'A/B', and a component's field
    // by type and field name, joined with a dot. A field of the object itself, such as layer,
    // stands alone.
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
        // The whole place, below the top: a value read as the object is built, and a reference
        // resolved once the whole file is.
        {R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "Planet_Gravity_CS", "Radius": "big"}]}]}])",
         {"s.json: object 'A/B', field 'Planet_Gravity_CS.Radius': expected a number"}},
        {R"([{"name": "A", "children": [{"name": "B", "children": [{"name": "C", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Nowhere"}]}]}]}])",
         {"s.json: object 'A/B/C', field 'Planet_Gravity_CS.Planet_Transform': ",
          "'Nowhere' leads to no object"}},
        {R"([{"name": "P", "position": [0, 0]}])", {"'P'", "position", "3 numbers"}},
        {R"([{"name": "P", "layer": 40}])", {"'P'", "layer", "0 to 31"}},
        {R"([{"name": "P", "colour": "red"}])", {"'P'", "colour", "unknown field"}},
        {R"([{"components": []}])", {"needs a \"name\""}},
        // A texture is read from below the content folder only, as scenes are.
        {R"([{"name": "M", "components": [{"type": "MeshRenderer", "texture": "/etc/passwd"}]}])",
         {"'M'", "MeshRenderer.texture", "'/etc/passwd' is not a path below the content folder"}},
        {R"([{"name": "M", "components": [{"type": "MeshRenderer", "texture": "../../x.png"}]}])",
         {"'M'", "MeshRenderer.texture", "not a path below the content folder"}},
    };
    for (const Case& c : cases) {
        const std::string error = load(c.objects);
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << error << "\nshould mention " << m;
    }
}

TEST_F(SceneFiles, BrokenFilesAreRefusedWithTheirName) {
    // This text ends inside an open array, so the parser refuses it. The next is sound JSON and
    // has to be refused for its format number.
    write("scenes/bad.json", R"({"format": 1, "objects": [)");
    write("scenes/old.json", R"({"format": 7, "objects": []})");
    eng::ContentLibrary content(root.string());
    eng::World world;
    // One string and one world serve all the calls. Each check looks for a text that belongs to
    // its own file, so a message left from the call before can't pass for the new one.
    std::string error;
    EXPECT_FALSE(eng::load_scene(world, content, "bad", error));
    EXPECT_NE(error.find("bad.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_scene(world, content, "old", error));
    EXPECT_NE(error.find("format 7"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_scene(world, content, "missing", error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
    EXPECT_FALSE(eng::load_scene(world, content, "../escape", error)) << "names stay below scenes/";
}

// Later doesn't exist yet when P is built. A loader that resolved references on the spot would
// report that the path leads to no object.
TEST_F(SceneFiles, ReferencesResolveAfterTheWholeFileIsBuilt) {
    // The planet refers forward to an object written after it.
    const std::string error = load(R"([
        {"name": "P", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Later/Centre"}]},
        {"name": "Later", "children": [{"name": "Centre"}]}])");
    EXPECT_EQ(error, "");
}

TEST_F(SceneFiles, TemplateErrorsNameTheTemplateFile) {
    // The bad reference sits one level down, so the error must give the path inside the template
    // as well as the file.
    write("templates/craft.json", R"({"format": 1, "root": {"name": "Craft", "children": [
        {"name": "Body", "components": [{"type": "Planet_Gravity_CS", "Planet_Transform": "Missing"}]}]}})");
    eng::ContentLibrary content(root.string());
    std::string error;
    // A template with one bad reference gives no template at all, not one with a null field.
    EXPECT_EQ(content.get_template("craft", error), nullptr);
    EXPECT_NE(error.find("craft.json"), std::string::npos) << error;
    EXPECT_NE(error.find("'Craft/Body'"), std::string::npos) << error;
    EXPECT_NE(error.find("'Missing' leads to no object"), std::string::npos) << error;

    // The same library goes on to compile a sound template, so a refusal doesn't spoil it for
    // later requests.
    write("templates/loop.json", R"({"format": 1, "root": {"name": "Loop"}})");
    EXPECT_NE(content.get_template("loop", error), nullptr) << error;
}

// A chain of objects `depth` deep, each one unit along x from its parent.
std::string chain(int depth) {
    std::string text = "[";
    // Opens depth - 1 parents, and the second loop closes as many. For a depth of 3 that is two
    // open objects, the leaf, then "]}" twice; for 1 it is the leaf alone. Loops and not recursion
    // let a test ask for 10000 levels.
    for (int i = 1; i < depth; ++i)
        text += R"({"name": "L", "position": [1, 0, 0], "children": [)";
    text += R"({"name": "L", "position": [1, 0, 0]})";
    for (int i = 1; i < depth; ++i)
        text += "]}";
    return text + "]";
}

// Hostile files end in a refusal that says where, never in an abort, a hang or a huge
// allocation; values are checked as written, before they are narrowed.
TEST_F(SceneFiles, OutOfRangeValuesAreRefusedBeforeTheyAreNarrowed) {
    struct Case {
        const char* objects;
        std::vector<std::string> mentions;
    };
    // 1e396 doesn't fit a double, so the parser stops; 1e39 and 1e300 do fit one, so the loader's
    // own float check has to catch them. -3.5e38 lies just past the largest float, about
    // 3.4028235e38. Elements and bindings are counted from 0, so "element 1" is the second number
    // of the scale.
    const Case cases[] = {
        // Beyond double range: the parser's own refusal, with the byte it stopped at.
        {R"([{"name": "P", "position": [-1e396, 0, 0]}])",
         {"s.json: not valid JSON", "number overflow", "at byte"}},
        // Beyond float range: would load as inf, or a NaN pose from Euler angles.
        {R"([{"name": "P", "euler": [1e39, 0, 0]}])", {"'P'", "field 'euler'", "32-bit float"}},
        {R"([{"name": "P", "scale": [1, -3.5e38, 1]}])", {"'P'", "field 'scale'", "element 1"}},
        {R"([{"name": "P", "components": [{"type": "Planet_Gravity_CS", "Radius": 1e300}]}])",
         {"'P'", "Planet_Gravity_CS.Radius", "32-bit float"}},
        {R"([{"name": "P", "components": [{"type": "Planet_Gravity_CS", "forceCurve": {"keys": [{"time": 0, "value": 1e39}]}}]}])",
         {"Planet_Gravity_CS.forceCurve", "\"value\"", "32-bit float"}},
        // Whole numbers: 4294967311 must not become layer 15, nor a uint64 wrap to -1.
        {R"([{"name": "P", "layer": 4294967311}])", {"'P'", "field 'layer'", "0 to 31"}},
        {R"([{"name": "P", "layer": 18446744073709551615}])", {"field 'layer'", "0 to 31"}},
        {R"([{"name": "Bad", "components": [{"type": "PointerEvents", "onPointerDown": [{"target": "M", "component": "Debris_Manager_CS", "op": "Switch_Limit", "arg": 2147483648}]}]},
             {"name": "M", "components": [{"type": "Debris_Manager_CS"}]}])",
         {"'Bad'", "PointerEvents.onPointerDown", "binding 0", "2147483647"}},
        {R"([{"name": "Bad", "components": [{"type": "PointerEvents", "onPointerDown": [{"target": "M", "component": "Debris_Manager_CS", "op": "Switch_Limit", "arg": 1, "widget": 3}]}]}])",
         {"binding 0", "\"widget\" must be true or false"}},
    };
    for (const Case& c : cases) {
        const std::string error = load(c.objects);
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << error << "\nshould mention " << m;
    }
    // The largest float and the int limits themselves still load.
    EXPECT_EQ(load(R"([{"name": "P", "position": [3.4028234e38, -3.4028234e38, 0]},
        {"name": "Bad", "components": [{"type": "PointerEvents", "onPointerDown": [{"target": "M", "component": "Debris_Manager_CS", "op": "Switch_Limit", "arg": -2147483648}]}]},
        {"name": "M", "components": [{"type": "Debris_Manager_CS"}]}])"),
              "");
}

// Scenes, templates and the build list are read by different calls, and each has to turn the
// parser's refusal into a message with the name of its own file.
TEST_F(SceneFiles, ANumberBeyondDoubleRangeAnywhereIsAJsonErrorOfThatFile) {
    // The number sits in the settings and the objects are an empty array, so the refusal can't
    // come from building an object.
    write("scenes/settings.json", R"({"format": 1, "settings": {"x": -1e396}, "objects": []})");
    write("templates/craft.json",
          R"({"format": 1, "root": {"name": "C", "scale": [1e999, 1, 1]}})");
    write("build.json", R"({"scenes": [1e400]})");
    eng::ContentLibrary content(root.string());
    eng::World world;
    std::string error;
    EXPECT_FALSE(eng::load_scene(world, content, "settings", error));
    EXPECT_NE(error.find("settings.json: not valid JSON"), std::string::npos) << error;
    EXPECT_EQ(content.get_template("craft", error), nullptr);
    EXPECT_NE(error.find("craft.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(content.load_build_list(error));
    EXPECT_NE(error.find("build.json: not valid JSON"), std::string::npos) << error;
}

TEST_F(SceneFiles, TheFixedStepIsRefusedOutsideItsRange) {
    // The steps are JSON text pasted into the file, which lets a case be a string or a number.
    // Those accepted run from 0.0001 to 1, with both of these values included.
    const std::pair<const char*, bool> steps[] = {
        {"1e-30", false},    {"1e-6", false},  {"0", false}, {"-0.02", false}, {"1.5", false},
        {"\"fast\"", false}, {"0.0001", true}, {"1", true},  {"0.02", true},
    };
    for (auto [step, accepted] : steps) {
        SCOPED_TRACE(step);
        write("scenes/step.json", std::string(R"({"format": 1, "settings": {"fixed_step": )") +
                                      step + R"(}, "objects": []})");
        eng::ContentLibrary content(root.string());
        eng::World world;
        std::string error;
        EXPECT_EQ(eng::load_scene(world, content, "step", error), accepted) << error;
        if (!accepted) {
            EXPECT_NE(error.find("step.json"), std::string::npos) << error;
            EXPECT_NE(error.find("fixed_step"), std::string::npos) << error;
        }
    }

    // No other path sets a step the loader would refuse.
    eng::Time time;
    // A valid step to start from; the check below expects it to outlast every bad one.
    time.set_fixed_step(0.01f);
    test::LogCapture log;
    // 5e-5 is half of the smallest step accepted above. NaN compares false with everything, so a
    // test such as "below the minimum or above the maximum" would let it through.
    for (float bad : {1e-30f, 5e-5f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()})
        time.set_fixed_step(bad);
    EXPECT_EQ(time.fixed_step(), 0.01f);
    // One line for each of the five refused values: the setter returns nothing here, so the log is
    // where a refusal shows.
    EXPECT_EQ(log.lines().size(), 5u);
}

TEST_F(SceneFiles, TreesAreBoundedInDepthAndSize) {
    // 64 levels load, and the leaf sits where its 64 offsets put it.
    ASSERT_EQ(load(chain(eng::kMaxHierarchyDepth)), "");
    {
        // load() keeps its world to itself, so the scene is loaded again here to reach the leaf.
        // The block keeps the world alive while the pointer into it is used.
        write("scenes/deep.json", R"({"format": 1, "objects": )" + chain(64) + "}");
        eng::ContentLibrary content(root.string());
        eng::World world;
        std::string error;
        ASSERT_TRUE(eng::load_scene(world, content, "deep", error)) << error;
        const eng::GameObject* leaf = world.roots().front();
        while (!leaf->children().empty())
            leaf = leaf->children().front();
        // The position is in world space: 64 offsets of 1 along x add up to 64, exactly, since
        // floats hold small whole numbers without rounding.
        EXPECT_EQ(leaf->position(), eng::Vec3(64, 0, 0));
    }
    // Each further level nests an object and an array. 65 levels come to about 130 brackets deep,
    // well below 256, so it is the limit on the tree that answers here and not the one on nesting.
    std::string error = load(chain(eng::kMaxHierarchyDepth + 1));
    EXPECT_NE(error.find("deeper than 64 levels"), std::string::npos) << error;
    // Far deeper files are stopped by their nesting before any tree is read.
    error = load(chain(10000));
    EXPECT_NE(error.find("nested deeper than 256"), std::string::npos) << error;
    // Sound JSON with no object in it, so the bound on nesting has to work on the text itself. A
    // parser that recursed for each bracket could run out of stack.
    error = load(std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_NE(error.find("s.json: not valid JSON (nested deeper"), std::string::npos) << error;
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(load(R"([{"name": ")" + std::string(1000, '[') + R"("}])"), "");

    std::string many = "[";
    // Running up to and including the limit gives one object too many.
    for (int i = 0; i <= eng::kMaxObjectsPerFile; ++i)
        many += R"({"name": "O"},)";
    // Turns the comma after the last object into the closing bracket, which keeps the JSON valid
    // so that the count is what gets refused.
    many.back() = ']';
    error = load(many);
    EXPECT_NE(error.find("10000 objects"), std::string::npos) << error;
}

TEST_F(SceneFiles, TemplatesNamingTemplatesAreBoundedInARow) {
    // t0 names t1, which names t2...: each waits on the next while it is compiled.
    auto library = [](int count) {
        // The folder doesn't exist, so the templates can come from memory alone.
        auto content = std::make_unique<eng::ContentLibrary>("/nonexistent");
        for (int i = 0; i < count; ++i) {
            // For a count of 3, t0 names t1, t1 names t2 and t2 holds null, which ends the row
            // without an error.
            const std::string next =
                i + 1 < count ? "\"t" + std::to_string(i + 1) + "\"" : std::string("null");
            content->add_file("templates/t" + std::to_string(i) + ".json",
                              R"({"format": 1, "root": {"name": "R", "components": [)"
                              R"({"type": "Debris_Rocket_Control_CS", "separatedObjectPrefab": )" +
                                  next + "}]}}");
        }
        return content;
    };
    std::string error;
    // The library is a temporary that is destroyed at the end of the statement, so the template
    // may be compared with null but not kept. The limit itself is accepted and one more is
    // refused.
    EXPECT_NE(library(eng::kMaxTemplateNesting)->get_template("t0", error), nullptr) << error;
    EXPECT_EQ(library(eng::kMaxTemplateNesting + 1)->get_template("t0", error), nullptr);
    // The error names the template that was asked for, though the limit is met further down the
    // row.
    EXPECT_NE(error.find("t0.json"), std::string::npos) << error;
    EXPECT_NE(error.find("more than 16 templates in a row"), std::string::npos) << error;
}

TEST_F(SceneFiles, ContentCanComeFromMemoryAndFilesAreBounded) {
    eng::ContentLibrary content(root.string());
    // No such file is on disk, so finding FromMemory below shows that the added text was used,
    // under the same path a file would have.
    content.add_file("scenes/mem.json", R"({"format": 1, "objects": [{"name": "FromMemory"}]})");
    eng::World world;
    std::string error;
    ASSERT_TRUE(eng::load_scene(world, content, "mem", error)) << error;
    EXPECT_NE(world.find("FromMemory"), nullptr);

    // One byte over the limit. It is all spaces, so the message has to come from the size check
    // and not from the parser.
    content.add_file("scenes/big.json", std::string(eng::kMaxContentFileBytes + 1, ' '));
    EXPECT_FALSE(eng::load_scene(world, content, "big", error));
    EXPECT_NE(error.find("big.json: larger than"), std::string::npos) << error;

    // A folder where a file should be, and an endless file, are refused, not read as empty or
    // read until memory runs out.
    fs::create_directories(root / "scenes" / "folder.json");
    EXPECT_FALSE(eng::load_scene(world, content, "folder", error));
    EXPECT_NE(error.find("folder.json: is a folder, not a file"), std::string::npos) << error;
    std::string text;
    // A device like this reports a size of 0 and yet never ends, so a check of the reported size
    // wouldn't stop it; the kind of file has to be looked at. The last argument is a limit of 1
    // MiB.
    EXPECT_FALSE(eng::read_text_file("/dev/zero", text, error, 1 << 20));
    EXPECT_NE(error.find("not a regular file (a device)"), std::string::npos) << error;
}

TEST_F(SceneFiles, ABuildIndexTooLongForANumberIsAnUnknownScene) {
    write("build.json", R"({"scenes": ["loader", "menu"]})");
    eng::ContentLibrary content(root.string());
    std::string error;
    ASSERT_TRUE(content.load_build_list(error)) << error;
    // A name made of digits is an index into the build list, counted from 0, so "1" is the second
    // scene and "2" is already past the end.
    EXPECT_EQ(content.scene_name("1"), "menu");
    EXPECT_EQ(content.scene_name("2"), "");
    // 2^64, one more than a 64-bit number holds. If it wrapped round to 0, the answer would be
    // "loader" and not an unknown scene.
    EXPECT_EQ(content.scene_name("18446744073709551616"), "");
    EXPECT_EQ(content.scene_name(std::string(400, '9')), "");
    eng::World world;
    // load_scene takes an index in the same form as a name, and says so in its message when none
    // fits, rather than looking for a file with 400 digits in its name.
    EXPECT_FALSE(eng::load_scene(world, content, std::string(400, '9'), error));
    EXPECT_NE(error.find("no scene at build index"), std::string::npos) << error;
}

TEST_F(SceneFiles, TheBuildListSaysHowMuchStageMemoryItsStagesNeed) {
    // SIZE_MAX marks a value that must be refused. 0 is a real answer, given when the field is
    // absent, so writing 0 in the file is an error and not another way to leave it out.
    const std::pair<const char*, size_t> cases[] = {
        {"", 0},  // not said: the engine's default
        {R"(, "stage_memory_mb": 128)", size_t{128} << 20},
        {R"(, "stage_memory_mb": 0)", SIZE_MAX},
        {R"(, "stage_memory_mb": -5)", SIZE_MAX},
        {R"(, "stage_memory_mb": 1.5)", SIZE_MAX},
        {R"(, "stage_memory_mb": "128")", SIZE_MAX},
        {R"(, "stage_memory_mb": 99999999999)", SIZE_MAX},
    };
    for (auto [field, bytes] : cases) {
        SCOPED_TRACE(field);
        // Each field brings its own leading comma, so the empty one still leaves valid JSON.
        write("build.json", std::string(R"({"scenes": ["loader"])") + field + "}");
        eng::ContentLibrary content(root.string());
        std::string error;
        const bool refused = bytes == SIZE_MAX;
        EXPECT_EQ(content.load_build_list(error), !refused) << error;
        if (refused) {
            EXPECT_NE(error.find("stage_memory_mb"), std::string::npos) << error;
        } else {
            EXPECT_EQ(content.stage_memory_bytes(), bytes);
        }
    }
}

// The shipped stages' peak at the body limit is about 36 MiB (bench_rewind); the content asks
// for room to spare, and the engine reserves what it asks.
TEST(ShippedContent, TheStagesMemoryIsWhatTheContentAsks) {
    test::HeadlessEngine headless;
    const size_t asked = headless.engine().content().stage_memory_bytes();
    // At least 96 MiB, well above the peak of about 36, so a lower figure in the content fails
    // here before the stages run short.
    EXPECT_GE(asked, size_t{96} << 20);
    // The reserved size can be compared just where stage memory is available; elsewhere the test
    // ends with the content's own figure.
    if (eng::stage_memory::available()) {
        EXPECT_EQ(eng::stage_memory::size(), asked);
    }
}

TEST(ShippedContent, EveryBuildSceneLoads) {
    // One engine loads all the scenes in turn, so each also has to load after the one before it
    // has run.
    test::HeadlessEngine headless;
    const auto& scenes = headless.engine().content().build_list();
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        std::string error;
        EXPECT_TRUE(headless.engine().load_scene(scene, error)) << scene << ": " << error;
        // Running two frames brings out trouble that shows once the objects are updated and not
        // while they load.
        headless.frames(2);
    }
    // Every template file compiles too.
    for (const auto& entry : fs::directory_iterator(test::content_root() + "/templates")) {
        if (entry.path().extension() != ".json")
            continue;
        std::string error;
        // Templates are asked for by name without the extension, which stem() takes off. This also
        // covers a template that no scene uses.
        EXPECT_NE(headless.engine().content().get_template(entry.path().stem().string(), error),
                  nullptr)
            << error;
    }
}

}  // namespace
