// One table of rewinds, played on every stage the menu offers. Each rewound run is compared
// with a run that never rewound: the same input up to the frame the rewind lands on, then the
// input that followed the rewind, shifted back by the frames the rewind took away. The two must
// be the same stage: the same objects, texts, clocks and pause. What a rewind never takes back
// (the player's options) is the player's latest in both.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Option_Manager_CS.h"
#include "Scripts/Path_Prediction_CS.h"
#include "Scripts/Save_Data.h"
#include "engine/audio/audio.h"
#include "engine/input/script.h"
#include "engine/io/preferences.h"
#include "engine/runtime/stage_history.h"
#include "tests/support/headless_engine.h"
#include "tests/support/same_state.h"

namespace {

constexpr uint64_t kSeed = 11;

const char* const kStages[] = {"blue_marble", "twin_worlds", "moon_harbor", "rock_belt"};

struct Line {
    long frame;
    std::string rest;  // what follows the frame number
};

std::vector<Line> parse_lines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;
        const size_t space = line.find(' ');
        lines.push_back({std::stol(line.substr(0, space)), line.substr(space + 1)});
    }
    return lines;
}

std::string text_of(std::vector<Line> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.frame < b.frame; });
    std::string text;
    for (const Line& l : lines)
        text += std::to_string(l.frame) + " " + l.rest + "\n";
    return text;
}

// Launches every three seconds (the shipped script), for a sky with bodies to take back.
std::vector<Line> launches() {
    std::ifstream in(test::content_root() + "/scripts/launch_twenty.txt");
    std::stringstream text;
    text << in.rdbuf();
    return parse_lines(text.str());
}

struct Landing {
    long pressed;  // the runner's frame in which the rewind was asked for
    long landed;   // the stage's frames after it
};

struct Played {
    eng::Json dump;
    std::vector<Landing> landings;
    std::vector<std::string> log;
    float masterVolume = 0.0f;
    float renderScale = 0.0f;
    float bgmDecibels = 0.0f;
    // What the options panel's music and pieces toggles show.
    bool bgmShown = false;
    bool piecesShown = false;
};

// Plays `stage` with the lines for `frames` frames, noting every rewind's landing. With `quit`,
// the application is told it quits at the end (the options are saved).
Played play(const std::string& stage, const std::vector<Line>& lines, long frames,
            bool quit = false, const std::function<void(long frame)>& after = {}) {
    Played run;
    test::LogCapture log;
    test::HeadlessEngine headless(kSeed);
    headless.load(stage);
    eng::InputScript script;
    std::string error;
    EXPECT_TRUE(script.parse(text_of(lines), "rewind table", error)) << error;
    eng::FrameRunner& runner = headless.runner();
    runner.set_script(&script);
    runner.set_frame_time(1.0f / 60.0f);
    const eng::StageHistory& history = headless.engine().stage_history();
    for (long f = 0; f < frames; ++f) {
        const long before = history.frames();
        const long loads = history.loads();
        runner.step();
        if (after)
            after(runner.frame() - 1);
        if (history.keeping() && history.loads() == loads && history.frames() != before + 1)
            run.landings.push_back({runner.frame() - 1, history.frames()});
    }
    runner.set_script(nullptr);
    if (quit)
        headless.engine().application_quit();
    run.dump = headless.engine().dump();
    run.log = log.lines();
    for (Option_Manager_CS* panel : headless.world().find_components<Option_Manager_CS>(true)) {
        run.bgmShown = panel->bgmToggle.get() && panel->bgmToggle->is_on();
        run.piecesShown = panel->debrisToggle.get() && panel->debrisToggle->is_on();
    }
    run.renderScale = headless.engine().render_settings().renderScale;
    if (eng::Mixer* mixer = headless.engine().mixer()) {
        run.masterVolume = mixer->master_volume();
        mixer->get_float("BGM", run.bgmDecibels);
    }
    return run;
}

// The input of a run that never rewound: for each landing in turn, the lines from the landing
// frame to the press are gone (a future that was not) and those after the press come that
// many frames earlier. Returns the frames the rewinds took away.
long without_rewinds(std::vector<Line>& lines, const std::vector<Landing>& landings) {
    long taken = 0;
    for (const Landing& l : landings) {
        const long pressed = l.pressed - taken;
        const long away = pressed + 1 - l.landed;
        std::vector<Line> kept;
        for (const Line& line : lines) {
            if (line.frame < l.landed)
                kept.push_back(line);
            else if (line.frame > pressed)
                kept.push_back({line.frame - away, line.rest});
        }
        lines = std::move(kept);
        taken += away;
    }
    return taken;
}

size_t count_lines(const Played& run, const std::string& text) {
    return static_cast<size_t>(std::count_if(run.log.begin(), run.log.end(), [&](const auto& l) {
        return l.find(text) != std::string::npos;
    }));
}

void expect_same_stage(const eng::Json& expected, const eng::Json& got) {
    ASSERT_FALSE(expected.is_discarded() || got.is_discarded());
    EXPECT_EQ(expected["scene"], got["scene"]);
    EXPECT_EQ(expected["frame"], got["frame"]) << "the stage's frame count";
    ASSERT_EQ(expected["objects"].size(), got["objects"].size());
    for (size_t i = 0; i < expected["objects"].size(); ++i)
        EXPECT_EQ(expected["objects"][i], got["objects"][i]) << "object " << i;
    EXPECT_EQ(test::texts_but_the_rewind_notice(expected), test::texts_but_the_rewind_notice(got));
    EXPECT_EQ(expected["time"], got["time"]);
    EXPECT_EQ(expected["time_scale"], got["time_scale"]);
    EXPECT_EQ(expected["paused"], got["paused"]);
    EXPECT_EQ(expected["options"], got["options"]);
}

struct Case {
    const char* name;
    std::vector<Line> lines;
    long frames;
    bool withLaunches = true;
    // The screenshots the run takes (each logs its file's name once).
    size_t shots = 0;
};

// Options changed in the panel (music off, pieces off, the log shown) and one limit step.
std::vector<Line> options_at(long f) {
    return {{f, "tap Options_Button"},
            {f + 10, "tap BGM_Toggle"},
            {f + 15, "tap Debris_Toggle"},
            {f + 20, "tap Log_Toggle"},
            {f + 30, "tap Options_Close_Button"},
            {f + 40, "tap Limit_Button"}};
}

std::vector<Line> with(std::vector<Line> a, const std::vector<Line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases() {
    return {
        {"at frame 0", {{0, "key r"}}, 400},
        {"at frame 1", {{1, "key r"}}, 400},
        {"landing just past a snapshot (one every 240 frames)", {{842, "key r"}}, 900},
        {"with the options panel open", {{600, "tap Options_Button"}, {700, "key r"}}, 760},
        {"with the menu window open", {{600, "tap Menu_Button"}, {700, "key r"}}, 760},
        {"options and the limit changed before the landing frame",
         with(options_at(100), {{900, "key r"}}), 960},
        {"twice in a row", {{900, "key r"}, {901, "key r"}}, 960},
        {"five times in a row",
         {{1300, "key r"}, {1301, "key r"}, {1302, "key r"}, {1303, "key r"}, {1304, "key r"}},
         1400},
        {"with a screenshot key in the replayed stretch",
         {{300, "key o"}, {1000, "key r"}},
         1040,
         true,
         1},
    };
}

void expect_each_is_the_stage_that_never_rewound(const std::vector<Case>& table) {
    for (const char* stage : kStages) {
        for (const Case& c : table) {
            SCOPED_TRACE(std::string(stage) + ": " + c.name);
            const std::vector<Line> lines = c.withLaunches ? with(launches(), c.lines) : c.lines;
            const Played rewound = play(stage, lines, c.frames);
            ASSERT_FALSE(rewound.landings.empty()) << "no rewind happened";
            std::vector<Line> straight = lines;
            const long taken = without_rewinds(straight, rewound.landings);
            const Played never = play(stage, straight, c.frames - taken);
            expect_same_stage(never.dump, rewound.dump);
            EXPECT_EQ(count_lines(rewound, "Title: "), c.shots) << "screenshots taken";
            EXPECT_EQ(count_lines(never, "Title: "), c.shots);
        }
    }
}

TEST(RewindTable, EveryRewindIsTheStageThatNeverRewound) {
    expect_each_is_the_stage_that_never_rewound(cases());
}

// A rewind to before the stage's first launch, made after the first snapshot, froze the next
// launch: the body list's buffer keeper, made lazily inside the stage's memory after the
// snapshot, had its block handed out again by the restore. Mended on the engine's side.
TEST(RewindTable, TheFirstLaunchAfterTheFirstSnapshot) {
    expect_each_is_the_stage_that_never_rewound({
        {"the first launch after the first snapshot",
         {{300, "tap Launch_Button"}, {960, "tap Rewind_Button"}, {1000, "tap Launch_Button"}},
         1100,
         false},
    });
}

// The first tap after a rewind was lost (the release of every held finger in that frame took
// the new one too). Mended on the engine's side.
TEST(RewindTable, ATapInTheFrameAfterTheRewind) {
    expect_each_is_the_stage_that_never_rewound({
        {"a tap in the frame after the rewind",
         {{1000, "key r"}, {1001, "tap Launch_Button"}},
         1100},
    });
}

// Leaving the stage (the menu's confirmation starts the fade-out to the stage menu) cannot be
// rewound: the key is refused, the opening completes, and the menu's own fade brings the sound
// back whole.
TEST(RewindTable, ARewindDuringTheFadeOutIsRefused) {
    for (const char* stage : kStages) {
        SCOPED_TRACE(stage);
        const std::vector<Line> leaving = {{600, "tap Menu_Button"},
                                           {610, "tap Confirm_Yes_Button"}};
        const Played refused = play(stage, with(with(launches(), leaving), {{630, "key r"}}), 800);
        const Played left = play(stage, with(launches(), leaving), 800);
        EXPECT_TRUE(refused.landings.empty());
        EXPECT_EQ(refused.dump["scene"], "menu");
        EXPECT_EQ(refused.masterVolume, 1.0f) << "nothing is left half faded";
        EXPECT_EQ(refused.dump["objects"], left.dump["objects"]);
        EXPECT_EQ(refused.dump["texts"], left.dump["texts"]);
    }
}

// Options chosen after the frame a rewind lands on are the player's latest: they stay, and the
// rewound stage shows and applies them (the panel's toggles, the music's level, the log panel,
// the limit's read-out), while the stage itself is the stage that was.
TEST(RewindTable, OptionsChosenAfterTheLandingFrameStay) {
    for (const char* stage : kStages) {
        SCOPED_TRACE(stage);
        const std::vector<Line> lines = with(launches(), with(options_at(400), {{900, "key r"}}));
        const Played rewound = play(stage, lines, 902);
        ASSERT_EQ(rewound.landings.size(), 1u);
        ASSERT_LT(rewound.landings[0].landed, 400) << "the options were chosen after it";

        // The player's choices of the run, and the stage of a run that never rewound, with those
        // choices made at the landing frame.
        std::vector<Line> straight = lines;
        const long taken = without_rewinds(straight, rewound.landings);
        const Played never = play(stage, straight, 902 - taken);
        const Played chosen = play(stage, with(launches(), options_at(400)), 500);
        EXPECT_EQ(rewound.dump["options"], chosen.dump["options"]);
        EXPECT_NE(never.dump["options"], chosen.dump["options"]);
        EXPECT_EQ(rewound.bgmDecibels, Option_Manager_CS::kOffDecibels) << "the music stays off";
        EXPECT_FALSE(rewound.bgmShown);
        EXPECT_FALSE(rewound.piecesShown);
        EXPECT_TRUE(never.bgmShown);
        EXPECT_EQ(rewound.dump["texts"]["HUD/Limit_Text"], "Limit = 400");
        EXPECT_EQ(rewound.dump["texts"]["HUD/Limit_Text"], chosen.dump["texts"]["HUD/Limit_Text"]);

        // Everything else is the stage that never rewound; the log panel the options show is
        // as in the run that chose them.
        eng::Json expected = never.dump;
        expected["options"] = chosen.dump["options"];
        expected["texts"]["HUD/Limit_Text"] = chosen.dump["texts"]["HUD/Limit_Text"];
        auto shows_options = [](const eng::Json& object) {
            const std::string path = object.value("path", "");
            return path.rfind("HUD/Log_Panel", 0) == 0;
        };
        for (size_t i = 0; i < expected["objects"].size(); ++i)
            if (shows_options(expected["objects"][i]))
                for (const eng::Json& o : chosen.dump["objects"])
                    if (o["path"] == expected["objects"][i]["path"])
                        expected["objects"][i] = o;
        expect_same_stage(expected, rewound.dump);
    }
}

// A folder of the player's own for the stored options, fresh for each test.
class StoredOptions : public ::testing::Test {
protected:
    void SetUp() override {
        config = std::filesystem::temp_directory_path() / "rewind_config" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config);
        ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.c_str(), 1), 0);
    }
    eng::Preferences store() const { return eng::Preferences((config / "orbit-sandbox").string()); }
    eng::Json stored_options() const {
        eng::Preferences prefs = store();
        EXPECT_TRUE(prefs.load());
        const eng::Json record =
            eng::Json::parse(prefs.get_string(Save_Data::kSaveKey), nullptr, false);
        return record.is_object() ? record["Saved_Option_Data"] : eng::Json();
    }

    std::filesystem::path config;
};

// The options chosen in the panel, then a rewind to before the choice, from the loader with
// options stored by an earlier run: the panel's record, the dump, what it applies and the
// saved file all keep the new choice.
TEST_F(StoredOptions, ARewindFromTheLoaderKeepsTheOptionsChosenSince) {
    {
        eng::Preferences prefs = store();
        Save_Data earlier;
        earlier.Saved_Option_Data->Debris_Limit_Index = 1;
        prefs.set_string(Save_Data::kSaveKey, Save_Data::to_json_text(earlier));
        std::string error;
        ASSERT_TRUE(prefs.save(error)) << error;
    }
    const Played run = play("loader",
                            {{10, "tap Stage_Launch_Button"},
                             {1300, "tap Options_Button"},
                             {1310, "tap BGM_Toggle"},
                             {1315, "tap Log_Toggle"},
                             {1320, "tap Rendering_Toggle_2"},
                             {1330, "tap Options_Close_Button"},
                             {1450, "key r"}},
                            1460, /*quit=*/true);
    ASSERT_EQ(run.landings.size(), 1u);
    const eng::Json& options = run.dump["options"];
    EXPECT_EQ(options["Enable_BGM"], false);
    EXPECT_EQ(options["Show_Log"], true);
    EXPECT_EQ(options["Rendering_Index"], 2);
    EXPECT_EQ(options["Debris_Limit_Index"], 1) << "the stored limit";
    EXPECT_EQ(run.bgmDecibels, Option_Manager_CS::kOffDecibels);
    EXPECT_FALSE(run.bgmShown);
    EXPECT_EQ(run.renderScale, 0.5f);
    EXPECT_EQ(run.dump["texts"]["HUD/Limit_Text"], "Limit = 400");
    for (const eng::Json& o : run.dump["objects"]) {
        if (o["path"] == "HUD/Log_Panel") {
            EXPECT_EQ(o["active"], true) << "the log panel stays shown";
        }
    }
    EXPECT_EQ(stored_options(), options) << "the saved file holds the options of now";
}

// Going to the background saves the options; a rewind that plays that moment again saves
// nothing (it would store the options of then over the player's of now).
TEST_F(StoredOptions, AReplayedTripToTheBackgroundSavesNothing) {
    const std::vector<Line> lines = with(with(options_at(100), {{300, "pause"}, {301, "resume"}}),
                                         {{500, "tap Options_Button"},
                                          {510, "tap BGM_Toggle"},
                                          {520, "tap Options_Close_Button"},
                                          {600, "pause"},
                                          {601, "resume"},
                                          {1000, "key r"}});
    // The file is replaced whole by every save: a save makes a new file.
    const std::filesystem::path file = config / "orbit-sandbox" / eng::Preferences::kFileName;
    auto file_id = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    ino_t saved = 0, afterRewind = 0;
    const Played run = play("blue_marble", lines, 1002, false, [&](long frame) {
        if (frame == 999)
            saved = file_id();
        if (frame == 1001)
            afterRewind = file_id();
    });
    ASSERT_EQ(run.landings.size(), 1u);
    ASSERT_NE(saved, 0u) << "saved when the game went to the background";
    EXPECT_EQ(afterRewind, saved) << "saved again by the replay";
    ASSERT_GT(run.landings[0].landed, 301) << "the trip at 300 is played again";
    EXPECT_EQ(run.dump["options"]["Enable_BGM"], true);
    EXPECT_EQ(stored_options(), run.dump["options"]);
}

}  // namespace
