// The options panel on the shipped Blue Marble stage: every option applied when the scene
// starts and when its toggle changes, the set-up guard, opening and closing, the licence page.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "Scripts/Game_Components.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Option_Manager_CS.h"
#include "Scripts/Trail_Control_CS.h"
#include "Scripts/UI_License_Pages_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "engine/audio/audio.h"
#include "engine/render/trail.h"
#include "tests/support/headless_engine.h"

namespace {

// Searches depth first and tests the starting object before its children, so with duplicate names
// the first in child order wins. A null start gives null, so the result of a failed lookup can be
// passed straight in. It never looks at the active state, so a switched-off page can be matched by
// name too.
eng::GameObject* find_named(eng::GameObject* under, const std::string& name) {
    if (!under)
        return nullptr;
    if (under->name() == name)
        return under;
    for (eng::GameObject* child : under->children())
        if (eng::GameObject* found = find_named(child, name))
            return found;
    return nullptr;
}

// Compares the record field by field. A new option has to be added here as well, or the tests that
// compare whole records will not notice when it changes.
bool same_options(const Option_Data& a, const Option_Data& b) {
    return a.Rendering_Index == b.Rendering_Index && a.Target_FPS_Index == b.Target_FPS_Index &&
           a.Enable_Bloom == b.Enable_Bloom && a.Draw_Trail == b.Draw_Trail &&
           a.Planet_Shade == b.Planet_Shade && a.Enable_BGM == b.Enable_BGM &&
           a.Enable_Sound == b.Enable_Sound && a.Spawn_Debris == b.Spawn_Debris &&
           a.Show_Log == b.Show_Log && a.Debris_Limit_Index == b.Debris_Limit_Index;
}

// Only differences between two counts mean anything, since other sounds may already be playing.
// The tests take both counts with no frame run in between, so no sound has time to end and upset
// the difference.
int playing_channels() {
    int n = 0;
    for (int i = 0; i < eng::Mixer::channel_count(); ++i)
        n += eng::Mixer::channel_playing(i) ? 1 : 0;
    return n;
}

// Any length other than zero would do: a trail switched off is expected to read 0, and one
// switched on must read this length again.
constexpr float kTrailLength = 4.0f;

// A fresh Blue Marble with the given options stored and display rate, plus two bodies' trails
// made before the first frame, one of them on an inactive object.
struct Stage {
    // Has to stay declared above world, whose initialiser calls into it; members are built in the
    // order they are declared.
    test::HeadlessEngine headless;
    eng::World& world = headless.world();

    // The order carries the test: the engine exists first, then the options and the display rate
    // are written, then the stage loads and its first frame runs the panel's set-up on them. The
    // rate is a fraction, so 60000 over 1001 stands for 59.94 Hz. A null function leaves the
    // record as the engine starts with it.
    explicit Stage(const std::function<void(Option_Data&)>& stored = nullptr, int refreshNum = 60,
                   int refreshDen = 1) {
        if (stored)
            stored(*General_Settings_CS::Current_Option_Data);
        world.app().refreshNumerator = refreshNum;
        world.app().refreshDenominator = refreshDen;
        headless.load("blue_marble");
        // Made after the load but before the first frame, so both trails are there when the set-up
        // applies the trail option.
        make_trail("Trail_Active", true);
        make_trail("Trail_Inactive", false);
        headless.frames(1);
    }

    void make_trail(const std::string& name, bool active) {
        eng::GameObject* o = world.create_object(name);
        // Switched off before its components are added, so the inactive trail has never been
        // active when the set-up meets it.
        o->set_active(active);
        o->add_component<eng::TrailRenderer>()->set_time(kTrailLength);
        test::set_field(*o->add_component<Trail_Control_CS>(), "thisTrailRenderer",
                        "\"" + name + "\"");
    }

    Option_Manager_CS* panel() { return world.find("Options")->get_component<Option_Manager_CS>(); }
    eng::Toggle* toggle(const std::string& name) {
        // Gives null when there is no such object or it has no toggle. The table test asserts on
        // that before it clicks; other callers use the result directly and rely on the name being
        // right.
        eng::GameObject* o = find_named(world.find("Options"), name);
        return o ? o->get_component<eng::Toggle>() : nullptr;
    }
    float render_scale() { return headless.engine().render_settings().renderScale; }
    float volume(const char* group) {
        // Starts at 1, a level no case expects, so a failed read cannot pass for the 0 or -80
        // being checked. The failure is reported with EXPECT because ASSERT returns without a
        // value and cannot be used in a function that returns one.
        float db = 1.0f;
        EXPECT_TRUE(headless.engine().mixer()->get_float(group, db));
        return db;
    }
    float trail(const std::string& name) {
        return world.find(name)->get_component<eng::TrailRenderer>()->time();
    }
    bool bloom() {
        return world.find("Post_Volume")->get_component<eng::PostVolume>()->bloomActive;
    }
    bool light_rides_with_camera() {
        // Both halves are needed: the light must have left its place at the top of the world and
        // be found under the camera. A light that was merely removed would meet the first half
        // alone.
        return world.find("Sun_Light") == nullptr &&
               world.find("Camera_Pivot/Camera_Rotation/Main_Camera/Sun_Light") != nullptr;
    }
    eng::GameObject* log_panel() { return find_named(world.find("HUD"), "Log_Panel"); }
};

// One row drives up to two runs: the option stored before the scene starts, then the same option
// reached by clicking its toggle. Both runs end in the same check, so the two ways of applying an
// option are held to one result.
struct OptionCase {
    const char* name;
    // May be null, as in the row for a display without a rate; the options then stay at their
    // defaults.
    std::function<void(Option_Data&)> option;  // the option as the case sets it
    const char* toggle;                        // the panel's toggle for it (none: start only)
    // The state the toggle shows at the start when the option is stored, and the state it must
    // reach after the click. The click starts from the opposite state, which the row's before
    // function or the defaults must provide.
    bool on;
    // Null when the defaults already differ from the option. Turning bloom on needs it, because
    // bloom is on by default and a click would switch it off.
    std::function<void(Option_Data&)> before;  // the stored option before the toggle changes
    std::function<void(Stage&)> check;         // what the engine then holds
    // The rate comes last and has defaults, so a row names it only when the display is not a plain
    // 60 Hz one.
    int refreshNum = 60;
    int refreshDen = 1;
};

TEST(OptionsPanel, EveryOptionIsAppliedOnSceneStartAndFromItsToggle) {
    // These helpers return checks that run long after the helper has returned, so the expected
    // values are captured by copy; a reference to the parameter would dangle.
    auto scale = [](float expected) {
        return [expected](Stage& s) { EXPECT_FLOAT_EQ(s.render_scale(), expected); };
    };
    // The expected rates are whole numbers with the fraction dropped: 59.94 Hz gives 59 at the
    // full rate, and half of it, 29.97, gives 29.
    auto fps = [](int expected) {
        return [expected](Stage& s) { EXPECT_EQ(s.world.app().targetFrameRate, expected); };
    };
    // Reads both groups every time, so a music change that also moved the sound level, or the
    // reverse, fails the row.
    auto volumes = [](float bgm, float sound) {
        return [bgm, sound](Stage& s) {
            EXPECT_EQ(s.volume("BGM"), bgm);
            EXPECT_EQ(s.volume("Sound"), sound);
        };
    };
    auto trails = [](float length) {
        return [length](Stage& s) {
            EXPECT_EQ(s.trail("Trail_Active"), length);
            EXPECT_EQ(s.trail("Trail_Inactive"), length) << "also on an inactive object";
        };
    };
    // Rows without a toggle can only be set up at the start, such as an index with no toggle of
    // its own. The display row with a zero denominator expects 60 rather than a division by zero.
    // The row for pieces has an empty check, so it tests the toggle and the record alone.
    const OptionCase cases[] = {
        {"render scale 0.75", [](Option_Data& o) { o.Rendering_Index = 1; }, "Rendering_Toggle_1",
         true, nullptr, scale(0.75f)},
        {"render scale 0.5", [](Option_Data& o) { o.Rendering_Index = 2; }, "Rendering_Toggle_2",
         true, nullptr, scale(0.5f)},
        {"render scale 1.0", [](Option_Data& o) { o.Rendering_Index = 0; }, "Rendering_Toggle_0",
         true, [](Option_Data& o) { o.Rendering_Index = 2; }, scale(1.0f)},
        {"render index beyond the table", [](Option_Data& o) { o.Rendering_Index = 7; }, nullptr,
         true, nullptr, scale(1.0f)},
        {"render index below the table", [](Option_Data& o) { o.Rendering_Index = -1; }, nullptr,
         true, nullptr, scale(1.0f)},
        {"60 Hz, full rate", [](Option_Data& o) { o.Target_FPS_Index = 0; }, "Target_FPS_Toggle_0",
         true, [](Option_Data& o) { o.Target_FPS_Index = 1; }, fps(60)},
        {"60 Hz, half rate", [](Option_Data& o) { o.Target_FPS_Index = 1; }, "Target_FPS_Toggle_1",
         true, nullptr, fps(30)},
        {"120 Hz, full rate", [](Option_Data& o) { o.Target_FPS_Index = 0; }, "Target_FPS_Toggle_0",
         true, [](Option_Data& o) { o.Target_FPS_Index = 1; }, fps(120), 120},
        {"120 Hz, half rate", [](Option_Data& o) { o.Target_FPS_Index = 1; }, "Target_FPS_Toggle_1",
         true, nullptr, fps(60), 120},
        {"59.94 Hz, full rate", [](Option_Data& o) { o.Target_FPS_Index = 0; },
         "Target_FPS_Toggle_0", true, [](Option_Data& o) { o.Target_FPS_Index = 1; }, fps(59),
         60000, 1001},
        {"59.94 Hz, half rate", [](Option_Data& o) { o.Target_FPS_Index = 1; },
         "Target_FPS_Toggle_1", true, nullptr, fps(29), 60000, 1001},
        {"frame-rate index beyond the table", [](Option_Data& o) { o.Target_FPS_Index = 5; },
         nullptr, true, nullptr, fps(60)},
        {"a display that reports no rate", nullptr, nullptr, true, nullptr, fps(60), 60, 0},
        {"bloom off", [](Option_Data& o) { o.Enable_Bloom = false; }, "Bloom_Toggle", false,
         nullptr, [](Stage& s) { EXPECT_FALSE(s.bloom()); }},
        {"bloom on", [](Option_Data& o) { o.Enable_Bloom = true; }, "Bloom_Toggle", true,
         [](Option_Data& o) { o.Enable_Bloom = false; }, [](Stage& s) { EXPECT_TRUE(s.bloom()); }},
        {"trails off", [](Option_Data& o) { o.Draw_Trail = false; }, "Trail_Toggle", false, nullptr,
         trails(0.0f)},
        {"trails on", [](Option_Data& o) { o.Draw_Trail = true; }, "Trail_Toggle", true,
         [](Option_Data& o) { o.Draw_Trail = false; }, trails(kTrailLength)},
        {"shade off: the light rides with the camera",
         [](Option_Data& o) { o.Planet_Shade = false; }, "Shade_Toggle", false, nullptr,
         [](Stage& s) { EXPECT_TRUE(s.light_rides_with_camera()); }},
        {"shade on: the light stays in the world", [](Option_Data& o) { o.Planet_Shade = true; },
         "Shade_Toggle", true, [](Option_Data& o) { o.Planet_Shade = false; },
         [](Stage& s) { EXPECT_FALSE(s.light_rides_with_camera()); }},
        {"music off", [](Option_Data& o) { o.Enable_BGM = false; }, "BGM_Toggle", false, nullptr,
         volumes(-80.0f, 0.0f)},
        {"music on", [](Option_Data& o) { o.Enable_BGM = true; }, "BGM_Toggle", true,
         [](Option_Data& o) { o.Enable_BGM = false; }, volumes(0.0f, 0.0f)},
        {"sound off", [](Option_Data& o) { o.Enable_Sound = false; }, "Sound_Toggle", false,
         nullptr, volumes(0.0f, -80.0f)},
        {"sound off, music off too",
         [](Option_Data& o) {
             // The start run needs both options stored. In the panel run music is off already, so
             // the single click on the sound toggle ends with this same record.
             o.Enable_Sound = false;
             o.Enable_BGM = false;
         },
         "Sound_Toggle", false, [](Option_Data& o) { o.Enable_BGM = false; },
         volumes(-80.0f, -80.0f)},
        {"pieces off", [](Option_Data& o) { o.Spawn_Debris = false; }, "Debris_Toggle", false,
         nullptr, [](Stage&) {}},
        {"log shown", [](Option_Data& o) { o.Show_Log = true; }, "Log_Toggle", true, nullptr,
         [](Stage& s) { EXPECT_TRUE(s.log_panel()->active_self()); }},
        {"log hidden", [](Option_Data& o) { o.Show_Log = false; }, "Log_Toggle", false,
         [](Option_Data& o) { o.Show_Log = true; },
         [](Stage& s) { EXPECT_FALSE(s.log_panel()->active_self()); }},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the record expected after the click: defaults, then the earlier state, then the
        // option. For render scale 1.0 the index goes from 0 to 2 and back to 0.
        Option_Data wanted;
        if (c.before)
            c.before(wanted);
        if (c.option)
            c.option(wanted);
        {
            SCOPED_TRACE("stored when the scene starts");
            // The surrounding block ends this stage before the second run builds its own, so two
            // engines are never alive at once in a case.
            Stage stage(c.option, c.refreshNum, c.refreshDen);
            c.check(stage);
            // Built from the defaults and the option alone, unlike wanted, because the start run
            // never applies the earlier state.
            Option_Data stored;
            if (c.option)
                c.option(stored);
            // An index beyond its toggles leaves a group with none on; the group then switches
            // its first toggle on, which stores index 0 (the same full scale or rate).
            if (c.toggle) {
                // If showing the stored values on the toggles wrote anything back to the record,
                // this comparison would catch it.
                EXPECT_TRUE(same_options(*General_Settings_CS::Current_Option_Data, stored))
                    << "the set-up leaves the record as stored";
                EXPECT_EQ(stage.toggle(c.toggle)->is_on(), c.on) << "the toggle shows it";
            }
        }
        if (!c.toggle)
            continue;
        SCOPED_TRACE("changed on the panel");
        // With a null before function this relies on a new engine starting from a default record;
        // options left over from the previous stage would make the comparison with wanted fail.
        Stage stage(c.before, c.refreshNum, c.refreshDen);
        eng::Toggle* t = stage.toggle(c.toggle);
        ASSERT_NE(t, nullptr);
        // Without the opposite starting state the click would move the toggle away from the wanted
        // one. A failed ASSERT leaves the whole test, so the rows after it do not run.
        ASSERT_NE(t->is_on(), c.on) << "the case starts from the other state";
        stage.panel()->Switch_Option_Canvas(true);
        // No frame runs between the click and the checks, so the handler itself has to apply the
        // option and store it.
        t->click();  // as the player's tap does
        EXPECT_EQ(t->is_on(), c.on);
        c.check(stage);
        EXPECT_TRUE(same_options(*General_Settings_CS::Current_Option_Data, wanted))
            << "the change is in the option record at once";
    }
}

// Clicking one toggle of the group switches another off, and that change reaches a handler too. If
// the handler acted on a toggle going off, index 0 could replace the 2 just chosen.
TEST(OptionsPanel, ARenderToggleThatItsGroupSwitchesOffDoesNotAct) {
    Stage stage;
    stage.panel()->Switch_Option_Canvas(true);
    stage.toggle("Rendering_Toggle_2")->click();
    EXPECT_FALSE(stage.toggle("Rendering_Toggle_0")->is_on());
    EXPECT_EQ(General_Settings_CS::Current_Option_Data->Rendering_Index, 2);
    stage.toggle("Rendering_Toggle_2")->click();  // the last one on cannot go off
    EXPECT_TRUE(stage.toggle("Rendering_Toggle_2")->is_on());
    EXPECT_FLOAT_EQ(stage.render_scale(), 0.5f);
}

TEST(OptionsPanel, HandlersBeforeTheSetUpChangeNothing) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");  // loaded, its first frame (and the set-up) not yet run
    eng::World& world = headless.world();
    auto* panel = world.find("Options")->get_component<Option_Manager_CS>();
    ASSERT_FALSE(panel->is_ready());
    auto toggle = [&](const std::string& name) {
        return find_named(world.find("Options"), name)->get_component<eng::Toggle>();
    };
    // A copy of the record, not the pointer; through the pointer the later comparisons would hold
    // the record against itself.
    const Option_Data before = *General_Settings_CS::Current_Option_Data;
    // These six are on by default, so each call is a real change of state. The log toggle and the
    // two index toggles below are off by default and are therefore switched on.
    for (const char* name : {"Bloom_Toggle", "Trail_Toggle", "Shade_Toggle", "BGM_Toggle",
                             "Sound_Toggle", "Debris_Toggle"})
        toggle(name)->set_is_on(false);  // each fires its handler
    toggle("Log_Toggle")->set_is_on(true);
    toggle("Rendering_Toggle_2")->set_is_on(true);
    toggle("Target_FPS_Toggle_1")->set_is_on(true);
    panel->Bloom(toggle("Bloom_Toggle"));  // and called directly
    EXPECT_TRUE(same_options(*General_Settings_CS::Current_Option_Data, before));
    EXPECT_TRUE(world.find("Post_Volume")->get_component<eng::PostVolume>()->bloomActive);
    // The result of the read is not tested, but a failed read leaves 1 here and the comparison
    // with 0 fails.
    float db = 1.0f;
    headless.engine().mixer()->get_float("BGM", db);
    EXPECT_EQ(db, 0.0f);
    EXPECT_EQ(headless.engine().render_settings().renderScale, 1.0f);

    // The first frame runs the set-up, which must overrule the states forced above: the toggles go
    // back to the stored values rather than the record taking on theirs.
    headless.frames(1);
    EXPECT_TRUE(panel->is_ready());
    EXPECT_TRUE(toggle("Bloom_Toggle")->is_on()) << "the set-up shows the stored values";
    EXPECT_TRUE(toggle("Rendering_Toggle_0")->is_on());
    EXPECT_FALSE(toggle("Rendering_Toggle_2")->is_on());
    EXPECT_FALSE(toggle("Log_Toggle")->is_on());
    EXPECT_TRUE(same_options(*General_Settings_CS::Current_Option_Data, before));
}

TEST(OptionsPanel, OpeningPausesHidesTheHudAndChimesClosingUndoesItQuietly) {
    Stage stage;
    Option_Manager_CS* panel = stage.panel();
    eng::GameObject* options = stage.world.find("Options");
    auto* optionsCanvas = options->get_component<eng::Canvas>();
    auto* hud = stage.world.find("HUD")->get_component<eng::Canvas>();
    eng::GameObject* page = find_named(options, "Option_Page");
    eng::GameObject* licence = find_named(options, "License_Page");
    EXPECT_FALSE(optionsCanvas->enabled()) << "the panel starts hidden";
    EXPECT_FALSE(panel->is_open());

    // The baseline for the open sound, taken before the panel opens because the stage may have
    // channels playing already.
    const int quiet = playing_channels();
    panel->Switch_Option_Canvas(true);
    EXPECT_TRUE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(stage.world.time().time_scale(), 0.0f);
    EXPECT_TRUE(optionsCanvas->enabled());
    EXPECT_FALSE(hud->enabled());
    EXPECT_TRUE(page->active_self());
    EXPECT_FALSE(licence->active_self());
    EXPECT_EQ(playing_channels(), quiet + 1) << "the open sound";

    // Counted again after opening, so the open sound is part of the baseline and closing must
    // leave the number as it is.
    const int open = playing_channels();
    panel->Switch_Option_Canvas(false);
    EXPECT_FALSE(Game_Controller_CS::Is_Paused);
    EXPECT_EQ(stage.world.time().time_scale(), 1.0f);
    EXPECT_FALSE(optionsCanvas->enabled());
    EXPECT_TRUE(hud->enabled());
    // Closing swaps the two pages although the canvas is disabled by then. Opening swaps them
    // back, so the panel comes up on its options even if it was left on the licence page.
    EXPECT_FALSE(page->active_self());
    EXPECT_TRUE(licence->active_self()) << "the licence page is the opposite of the panel";
    EXPECT_EQ(playing_channels(), open) << "closing plays nothing";
}

// The apply operations read the record as it is: an index outside the tables (a record
// changed after the scene started) gives the full render scale and the display's full rate.
TEST(OptionsPanel, AnIndexOutsideTheTablesAppliesTheFullScaleAndRate) {
    struct Case {
        int index;
        float scale;
        int fps;
    };
    // One index drives both tables. Index 1 is valid in each and gives 0.75 and half of 60 Hz; the
    // others fall outside and must give 1.0 and 60.
    const Case cases[] = {{1, 0.75f, 30}, {3, 1.0f, 60}, {-1, 1.0f, 60}, {1000000, 1.0f, 60}};
    // Starts away from the defaults, at scale 0.5 and 30 frames, so reaching full scale and rate
    // takes a real change.
    Stage stage([](Option_Data& o) {
        o.Rendering_Index = 2;
        o.Target_FPS_Index = 1;
    });
    ASSERT_FLOAT_EQ(stage.render_scale(), 0.5f);
    ASSERT_EQ(stage.world.app().targetFrameRate, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Written straight into the record, past the toggles and their handlers, so only the two
        // update calls below can apply it.
        General_Settings_CS::Current_Option_Data->Rendering_Index = c.index;
        General_Settings_CS::Current_Option_Data->Target_FPS_Index = c.index;
        stage.panel()->Update_Rendering();
        stage.panel()->Update_Target_FPS();
        EXPECT_FLOAT_EQ(stage.render_scale(), c.scale);
        EXPECT_EQ(stage.world.app().targetFrameRate, c.fps);
    }
}

TEST(OptionsPanel, TheLicencePageTakesThePlaceOfTheOptions) {
    Stage stage;
    Option_Manager_CS* panel = stage.panel();
    eng::GameObject* options = stage.world.find("Options");
    eng::GameObject* page = find_named(options, "Option_Page");
    eng::GameObject* licence = find_named(options, "License_Page");
    panel->Switch_Option_Canvas(true);

    // Taken after the panel has opened, so the open sound is already counted and the difference is
    // the licence sound alone.
    const int before = playing_channels();
    panel->Switch_License_Object(true);
    EXPECT_FALSE(page->active_self());
    EXPECT_TRUE(licence->active_self());
    EXPECT_EQ(playing_channels(), before + 1) << "the licence sound";
    auto* pages = licence->get_component<UI_License_Pages_CS>();
    ASSERT_NE(pages, nullptr);
    const std::vector<std::string>& titles = pages->titles();
    ASSERT_EQ(titles.size(), 11u) << "every library and font the game ships with";
    // Each name must stand at the very start of a title. The blank after SDL2 matters: without it
    // the SDL2_mixer title would satisfy that entry as well.
    for (const char* name : {"Bullet", "SDL2 ", "SDL2_mixer", "Dear ImGui", "nlohmann/json",
                             "{fmt}", "GLM", "stb", "libepoxy", "DejaVu", "IPA Gothic"})
        EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [&](const std::string& t) {
            return t.find(name) == 0;
        })) << name;
    // Counts the pages of each library, using the page's library number as an index into the
    // titles. The loop further down then requires at least one page for each title.
    std::vector<int> pagesOf(titles.size(), 0);
    for (const UI_License_Pages_CS::Page& p : pages->pages()) {
        ++pagesOf[static_cast<size_t>(p.library)];
        EXPECT_EQ(p.text.find("could not be read"), std::string::npos) << titles[p.library];
        // Starts at one because the last line has no line break after it: a text with two breaks
        // counts as three lines.
        int lines = 1;
        for (char ch : p.text)
            lines += ch == '\n';
        EXPECT_LE(lines, pages->linesPerPage);
    }
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_GE(pagesOf[i], 1) << titles[i];

    // Kept as a copy, since turning pages changes the shown text; the last step compares against
    // it after wrapping round to the first page.
    const std::string first = pages->licenseText->text;
    EXPECT_NE(first.find("Bullet"), std::string::npos);
    EXPECT_EQ(pages->pageText->text.find("Bullet Physics"), 0u);
    pages->Next_Library();
    // The page number shown counts within the library, so the second library starts again at 1,
    // while current_page below is an index from 0 over the pages of all libraries.
    EXPECT_EQ(pages->pageText->text.find("SDL2 2.26   1 /"), 0u);
    pages->Previous_Library();
    pages->Previous_Page();  // from the first page: the last page of the last library
    EXPECT_EQ(pages->current_page(), static_cast<int>(pages->pages().size()) - 1);
    EXPECT_EQ(pages->pageText->text.find("IPA Gothic"), 0u);
    pages->Next_Page();
    EXPECT_EQ(pages->licenseText->text, first);

    panel->Switch_License_Object(false);
    EXPECT_TRUE(page->active_self());
    EXPECT_FALSE(licence->active_self());
}

// Posting must not depend on the panel being visible: both lines are kept while it is hidden and
// appear oldest first, with a line break between them and none at the end.
TEST(OptionsPanel, EventsLoggedWhileTheLogIsHiddenShowWhenItIsShownAgain) {
    Stage stage;
    eng::GameObject* logPanel = stage.log_panel();
    EXPECT_FALSE(logPanel->active_self()) << "the log starts hidden";
    UI_Log_Control_CS::Post("Sat. #0001 Launcehd.");
    UI_Log_Control_CS::Post("Sat. #0001 Out of area.");
    stage.panel()->Switch_Option_Canvas(true);
    stage.toggle("Log_Toggle")->click();
    EXPECT_TRUE(logPanel->active_self());
    EXPECT_EQ(UI_Log_Control_CS::Instance->logText->text,
              "Sat. #0001 Launcehd.\nSat. #0001 Out of area.");
}

TEST(LicencePages, LinesWrapAtBlanksWithinTheWidth) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    // In the second row "one two" is 7 wide and adding " three" would make 13, while "three four"
    // fills exactly 10. A word longer than the width is cut, 16 letters into 10 and 6. Carriage
    // returns, trailing blanks and empty lines at the end go, but an empty line in the middle
    // stays. Five wide characters fill 10 columns. "Löwy Löwy" is 9 columns but 11 bytes in UTF-8,
    // so counting bytes would break it too early. Empty text gives no lines, not one empty line.
    const Case cases[] = {
        {"short line", 20, {"short line"}},
        {"one two three four", 10, {"one two", "three four"}},
        {"abcdefghijklmnop", 10, {"abcdefghij", "klmnop"}},
        {"a\tb\r\n\nc  \n\n\n", 20, {"a    b", "", "c"}},
        {"日本語の文章です", 10, {"日本語の文", "章です"}},  // wide characters count two
        {"Löwy Löwy Löwy", 10, {"Löwy Löwy", "Löwy"}},       // accents count one
        {"", 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI_License_Pages_CS::Wrap(c.text, c.width), c.lines) << c.text;
}

}  // namespace
