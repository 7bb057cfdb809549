// The player's options kept across runs: the stored text, the loader scene that reads it back
// and the stage's save manager that writes it when the application goes to the background or
// quits.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "Scripts/General_Settings_CS.h"
#include "Scripts/Save_Data.h"
#include "engine/io/preferences.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

const char* const kDefaultsText =
    R"({"Saved_Option_Data":{"Rendering_Index":0,"Target_FPS_Index":0,"Enable_Bloom":true,)"
    R"("Draw_Trail":true,"Planet_Shade":true,"Enable_BGM":true,"Enable_Sound":true,)"
    R"("Spawn_Debris":true,"Show_Log":false,"Debris_Limit_Index":0}})";

// The live options as the dump shows them.
eng::Json live_options(test::HeadlessEngine& headless) {
    return headless.engine().dump()["options"];
}
eng::Json defaults_with(const eng::Json& changes) {
    eng::Json options = eng::Json::parse(kDefaultsText)["Saved_Option_Data"];
    if (changes.is_object())
        options.update(changes);
    return options;
}

// A configuration folder of its own for each test (the engine's store uses the desktop's).
class Options : public ::testing::Test {
protected:
    void SetUp() override {
        config = fs::temp_directory_path() / "config" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(config);
        fs::create_directories(config);
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
        folder = config / "orbit-sandbox";
        file = folder / eng::Preferences::kFileName;
    }
    // Stores `text` under "save_data" as a previous run would have.
    void store(const std::string& text) {
        eng::Preferences prefs(folder.string());
        prefs.set_string("save_data", text);
        std::string error;
        ASSERT_TRUE(prefs.save(error)) << error;
    }
    size_t kept_copies() const {
        size_t n = 0;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                n += entry.path().filename().string().find(".corrupt-") != std::string::npos;
        return n;
    }

    fs::path config, folder, file;
};

TEST(SaveData, TheStoredTextIsCompactWithEveryMemberInFieldOrder) {
    test::prepare_registry();
    Save_Data data;
    data.Saved_Option_Data = General_Settings_CS::Current_Option_Data;
    EXPECT_EQ(Save_Data::to_json_text(data), kDefaultsText);

    // Every member read back as written, none at its default.
    Option_Data& o = *data.Saved_Option_Data;
    o = {2, 1, false, false, false, false, false, false, true, 4};
    Save_Data read;
    std::string why;
    ASSERT_TRUE(Save_Data::read_json_text(Save_Data::to_json_text(data), read, why));
    EXPECT_EQ(why, "");
    EXPECT_EQ(Save_Data::to_json_text(read), Save_Data::to_json_text(data));
}

TEST_F(Options, AFirstStartKeepsTheDefaultsAndOpensBuildIndexOne) {
    test::HeadlessEngine headless;
    test::LogCapture log;
    headless.load("loader");
    headless.frames(2);
    EXPECT_EQ(headless.world().scene_name(), headless.engine().content().scene_name("1"));
    EXPECT_EQ(live_options(headless), defaults_with({}));
    EXPECT_EQ(General_Settings_CS::Debris_Limit(), 200);
    EXPECT_TRUE(log.lines().empty()) << log.lines().at(0);
    EXPECT_FALSE(fs::exists(file)) << "reading stores nothing";
}

// What the loader makes of stored texts: the options it restores, whether it says so on the
// log (one line) and keeps a copy of the file before a save could overwrite it.
TEST_F(Options, TheLoaderReadsWhatItCanOfAStoredText) {
    const std::string truncated = std::string(kDefaultsText).substr(0, 60);
    const struct Case {
        const char* name;
        std::string text;
        eng::Json options;  // the defaults with these changes
        bool reported;
    } cases[] = {
        {"nothing stored", "", {}, false},
        {"missing members",
         R"({"Saved_Option_Data":{"Show_Log":true}})",
         {{"Show_Log", true}},
         false},
        {"extra members",
         R"({"Saved_Option_Data":{"Show_Log":true,"Fog":1},"Version":2,"Saved_Option_Data2":[]})",
         {{"Show_Log", true}},
         false},
        {"no record", "{}", {}, false},
        {"a stored index out of range",
         R"({"Saved_Option_Data":{"Debris_Limit_Index":-7}})",
         {{"Debris_Limit_Index", -7}},
         false},
        {"members of the wrong type",
         R"({"Saved_Option_Data":{"Enable_Bloom":"no","Draw_Trail":0,"Rendering_Index":1.5,)"
         R"("Target_FPS_Index":true,"Debris_Limit_Index":2}})",
         {{"Debris_Limit_Index", 2}},
         true},
        {"numbers beyond their range",
         R"({"Saved_Option_Data":{"Rendering_Index":99999999999,"Target_FPS_Index":-2147483649,)"
         R"("Debris_Limit_Index":1e300,"Show_Log":true}})",
         {{"Show_Log", true}},
         true},
        {"a number beyond double range",
         R"({"Saved_Option_Data":{"Debris_Limit_Index":1e400}})",
         {},
         true},
        {"truncated", truncated, {}, true},
        {"NUL-filled", std::string(32, '\0'), {}, true},
        {"not JSON", "Rendering_Index=2", {}, true},
        {"an array", R"([{"Saved_Option_Data":{"Show_Log":true}}])", {}, true},
        {"a string", R"("Show_Log")", {}, true},
        {"a record that is no object", R"({"Saved_Option_Data":[true, 2]})", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        store(c.text);
        test::HeadlessEngine headless;
        test::LogCapture log;
        headless.load("loader");
        headless.frames(1);
        EXPECT_EQ(live_options(headless), defaults_with(c.options));
        EXPECT_EQ(log.lines().size(), c.reported ? 1u : 0u)
            << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_EQ(kept_copies(), c.reported ? 1u : 0u);
        if (c.reported && !log.lines().empty()) {
            EXPECT_NE(log.lines()[0].find(file.string()), std::string::npos) << log.lines()[0];
        }
    }
}

TEST_F(Options, TheOptionsAreReadAtMostOncePerStartUp) {
    store(R"({"Saved_Option_Data":{"Show_Log":true}})");
    test::HeadlessEngine headless;
    headless.load("loader");
    headless.frames(1);
    ASSERT_TRUE(General_Settings_CS::Current_Option_Data->Show_Log);
    General_Settings_CS::Current_Option_Data->Show_Log = false;  // changed on the panel
    headless.load("loader");
    headless.frames(1);
    EXPECT_FALSE(General_Settings_CS::Current_Option_Data->Show_Log);
}

// The stage saves when the application goes to the background and when it quits, and only then;
// the store writes the file only when the text changed.
TEST_F(Options, TheStageSavesOnTheWayToTheBackgroundAndOnQuit) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    headless.frames(1);
    eng::Preferences& prefs = headless.engine().preferences();
    const auto stored = [&] { return eng::Preferences(folder.string()).get_string("save_data"); };

    General_Settings_CS::Current_Option_Data->Show_Log = true;
    headless.engine().application_pause(false);
    EXPECT_FALSE(fs::exists(file)) << "coming back from the background saves nothing";
    headless.engine().application_pause(true);
    EXPECT_EQ(prefs.writes(), 1);
    Save_Data live;
    live.Saved_Option_Data = General_Settings_CS::Current_Option_Data;
    EXPECT_EQ(stored(), Save_Data::to_json_text(live));
    EXPECT_NE(stored().find("\"Show_Log\":true"), std::string::npos);

    headless.engine().application_pause(false);
    headless.engine().application_pause(true);  // nothing changed meanwhile
    headless.engine().application_quit();
    EXPECT_EQ(prefs.writes(), 1);

    General_Settings_CS::Current_Option_Data->Debris_Limit_Index = 3;
    headless.engine().application_quit();
    EXPECT_EQ(prefs.writes(), 2);
    EXPECT_NE(stored().find("\"Debris_Limit_Index\":3"), std::string::npos) << stored();
}

TEST_F(Options, AFailedSaveIsLoggedAndTheOldFileStays) {
    store(kDefaultsText);
    const std::string before = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    test::HeadlessEngine headless;
    headless.load("loader");
    headless.frames(2);
    headless.engine().preferences().fail_writes_after(10);
    General_Settings_CS::Current_Option_Data->Show_Log = true;
    test::LogCapture log;
    headless.engine().application_quit();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Options not saved"), std::string::npos) << log.lines()[0];
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

// A stored text with a member the loader cannot read is copied aside before a save may
// overwrite it; when the copy cannot be made (a full disk), the file is not saved over.
TEST_F(Options, WithoutACopyOfAnUnreadableTextItsFileIsNotSavedOver) {
    store(R"({"Saved_Option_Data":{"Enable_Bloom":"no","Show_Log":true}})");
    const auto stored = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = stored();
    test::HeadlessEngine headless;
    headless.engine().preferences().fail_writes_after(0);
    test::LogCapture log;
    headless.load("loader");
    headless.frames(2);
    headless.engine().preferences().fail_writes_after(std::nullopt);  // room again
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines()[0].find("no copy of the file could be kept"), std::string::npos)
        << log.lines()[0];
    General_Settings_CS::Current_Option_Data->Show_Log = false;
    headless.engine().application_quit();
    EXPECT_TRUE(log.contains("it is not saved over")) << log.lines().back();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(kept_copies(), 0u);
}

// A stage opened by name, not through the loader, never read the stored options: quitting it
// must not replace them with the defaults it ran with. With nothing stored it saves as usual.
TEST_F(Options, ARunThatNeverReadTheStoredOptionsLeavesThem) {
    const std::string chosen = R"({"Saved_Option_Data":{"Show_Log":true}})";
    store(chosen);
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    headless.frames(1);
    test::LogCapture log;
    headless.engine().application_pause(true);
    headless.engine().application_quit();
    EXPECT_EQ(headless.engine().preferences().writes(), 0);
    EXPECT_EQ(eng::Preferences(folder.string()).get_string("save_data"), chosen);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("did not start from the loader"), std::string::npos)
        << log.lines()[0];
}

// The predicted-path switch is kept under a key of its own, beside the options record, which
// keeps its exact stored form; a value that is neither word leaves the switch off.
TEST_F(Options, ThePathSwitchIsKeptBesideTheOptions) {
    for (const auto& [stored, expected] : std::vector<std::pair<std::string, bool>>{
             {"true", true}, {"false", false}, {"yes", false}, {"", false}}) {
        SCOPED_TRACE(stored);
        {
            eng::Preferences prefs(folder.string());
            prefs.set_string(Save_Data::kPathKey, stored);
            prefs.set_string("save_data", kDefaultsText);
            std::string error;
            ASSERT_TRUE(prefs.save(error)) << error;
        }
        test::HeadlessEngine headless;  // forgets the last start's statics
        headless.load("loader");
        headless.frames(1);
        EXPECT_EQ(General_Settings_CS::Show_Predicted_Path, expected);
        General_Settings_CS::Show_Predicted_Path = !expected;
        headless.engine().application_quit();
        eng::Preferences after(folder.string());
        EXPECT_EQ(after.get_string(Save_Data::kPathKey), expected ? "false" : "true");
        EXPECT_EQ(after.get_string("save_data"), kDefaultsText);
    }
}

// The body limit read by any index a stored file can hold: wrapped by floor modulo, never read
// outside the table.
TEST(GeneralSettings, TheBodyLimitWrapsAnyIndex) {
    test::prepare_registry();
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const std::pair<int, int> exact[] = {{0, 200},       {4, 1000},      {5, 200},   {7, 600},
                                         {-1, 1000},     {-5, 200},      {-6, 1000}, {-9, 400},
                                         {1000003, 800}, {-1000003, 600}};
    for (auto [index, limit] : exact) {
        General_Settings_CS::Current_Option_Data->Debris_Limit_Index = index;
        EXPECT_EQ(General_Settings_CS::Debris_Limit(), limit) << index;
    }
    const auto& table = General_Settings_CS::Debris_Limit_Array;
    // Far from 0 the float step is coarse: -2147444053 lands on the count itself.
    for (const int index : {kMax, kMax - 1, kMin, kMin + 1, 1 << 30, -(1 << 30), -2147444053}) {
        General_Settings_CS::Current_Option_Data->Debris_Limit_Index = index;
        const int limit = General_Settings_CS::Debris_Limit();
        EXPECT_NE(std::find(table.begin(), table.end(), limit), table.end()) << index;
    }
}

}  // namespace
