// The Blue Marble stage played headless: twenty launches over a minute leave the registry
// exact and the HUD showing what a player would read; the HUD's layout at every window shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Launcher_Manager_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "Scripts/Option_Manager_CS.h"
#include "Scripts/ScreenShot.h"
#include "Scripts/Touch_Event_Listener_CS.h"
#include "Scripts/UI_Button_Pressing_Effect_CS.h"
#include "Scripts/UI_First_Visit_Hint_CS.h"
#include "Scripts/UI_Log_Control_CS.h"
#include "Scripts/UI_Notice_CS.h"
#include "engine/audio/audio.h"
#include "engine/input/script.h"
#include "engine/io/preferences.h"
#include "engine/runtime/dump.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"
#include "tests/support/ui_shown.h"

namespace {

// The length of the craft name ("Sat. #0012", "Probe #0012") that `s` starts with, or 0.
size_t craft_name(const std::string& s) {
    for (const std::string model : {"Sat. #", "Probe #"}) {
        const size_t n = model.size() + 4;
        if (s.size() >= n && s.compare(0, model.size(), model) == 0 &&
            std::all_of(s.begin() + model.size(), s.begin() + n,
                        [](char c) { return std::isdigit(c); }))
            return n;
    }
    return 0;
}

// `prefix` followed by a number with `decimals` decimals.
bool shows_number(const std::string& s, const std::string& prefix, size_t decimals) {
    if (s.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string n = s.substr(prefix.size());
    const size_t dot = n.find('.');
    return dot != std::string::npos && dot > 0 && n.size() - dot - 1 == decimals &&
           n.find_first_not_of("0123456789.") == std::string::npos;
}

// A line the stage writes to the log: a craft's name and what happened to it.
bool is_log_line(const std::string& line) {
    const size_t n = craft_name(line);
    if (n == 0)
        return false;
    const std::string what = line.substr(n);
    for (const char* plain :
         {" Launcehd.", " Out of area.", " Crashed on the Blue Marble.", " Crashed on the Moon."})
        if (what == plain)
            return true;
    const std::string collided = " Collided with ";
    if (what.compare(0, collided.size(), collided) != 0 || what.back() != '.')
        return false;
    const std::string other = what.substr(collided.size(), what.size() - collided.size() - 1);
    return other == "Debris" || other == "Rocket Stage" || craft_name(other) == other.size();
}

const std::string kScript = test::content_root() + "/scripts/launch_twenty.txt";
constexpr long kFrames = 3600;

// Every registered body is alive and inside the play area; every live identity is registered.
void expect_registry_exact(eng::World& world, const Debris_Manager_CS& registry, long frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    for (const auto* list : {&registry.satellites(), &registry.debris()}) {
        for (const eng::Ref<Debris_ID_CS>& ref : *list) {
            const Debris_ID_CS* id = ref.get();
            ASSERT_NE(id, nullptr) << "a registered body is gone";
            const eng::Vec3 p = id->Body_Transform->position();
            EXPECT_LE(glm::dot(p, p), registry.Limit_Sqr_Distance) << id->Name << " is outside";
        }
    }
    int satellites = 0, debris = 0;
    for (const Debris_ID_CS* id : world.find_components<Debris_ID_CS>())
        (id->is_satellite() ? satellites : debris)++;
    EXPECT_EQ(registry.satellite_count(), satellites);
    EXPECT_EQ(registry.debris_count(), debris);
}

// The HUD's layout checks of one stage (see TheHudLaysOutWithoutOverlapsAtEveryAspect): with
// the first-visit hint shown, or later with the event log shown instead.
void expect_hud_laid_out(eng::World& world, bool hint = true) {
    eng::GameObject* hud = world.find("HUD");
    ASSERT_NE(hud, nullptr);
    auto* controls = world.find("Launcher_Manager")->get_component<Debris_Launcher_Manager_CS>();
    ASSERT_NE(controls, nullptr);

    struct Size {
        int width, height;
    };
    // With a phone's (390x844 at 3 pixels a point) and a tablet's (1024x1366 at 2) screens
    // held either way: the narrowest canvases the game meets.
    const Size sizes[] = {{720, 1280},  {1080, 1920}, {600, 900},   {960, 1280},
                          {1170, 2532}, {2048, 2732}, {1280, 720},  {1920, 1080},
                          {2048, 1536}, {2520, 1080}, {2532, 1170}, {3440, 1440}};
    for (bool randomMode : {true, false}) {
        controls->Random_Button_Pressed(randomMode);
        for (const Size& size : sizes) {
            world.input().screen_width = size.width;
            world.input().screen_height = size.height;
            std::vector<test::ShownElement> shown = test::shown_children(*hud);
            ASSERT_GT(shown.size(), 10u);
            std::vector<std::string> expected = {"Camera_Button",
                                                 "Planet_Minus_Button",
                                                 "Planet_Name_Text",
                                                 "Planet_Plus_Button",
                                                 "Prev_Button",
                                                 "Next_Button",
                                                 "Time_Scale_Button",
                                                 "Menu_Button",
                                                 "FPS_Text",
                                                 "Launch_Button",
                                                 "Notice"};
            expected.push_back(hint ? "Hint" : "Log_Panel");
            for (const std::string& control : expected)
                EXPECT_TRUE(
                    std::any_of(shown.begin(), shown.end(),
                                [&](const test::ShownElement& e) { return e.name == control; }))
                    << control << " is not shown";
            // The shot button, as the Q key shows it: screen pixels from the top left.
            const eng::GuiRect& shot = ScreenShot::kShotButtonRect;
            const float top = static_cast<float>(size.height) - shot.y;
            shown.push_back(
                {"the Shot button", {{shot.x, top - shot.height}, {shot.x + shot.width, top}}});
            const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   (randomMode ? ", random on" : ", random off");
            for (size_t i = 0; i < shown.size(); ++i) {
                const eng::UiRect& a = shown[i].rect;
                EXPECT_TRUE(a.min.x >= 0.0f && a.min.y >= 0.0f && a.max.x <= size.width &&
                            a.max.y <= size.height)
                    << shown[i].name << " leaves the screen at " << at;
                for (size_t j = i + 1; j < shown.size(); ++j) {
                    const eng::UiRect& b = shown[j].rect;
                    const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
                    const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
                    EXPECT_FALSE(w > 0.5f && h > 0.5f)
                        << shown[i].name << " overlaps " << shown[j].name << " at " << at;
                }
            }
        }
    }

    world.input().screen_width = 1280;
    world.input().screen_height = 720;
    const float scale = hud->get_component<eng::Canvas>()->scale_factor(1280, 720);
    for (const eng::Text* text : world.find_components<eng::Text>(true))
        EXPECT_GE(static_cast<float>(text->fontSize) * scale, 16.0f)
            << text->game_object().path() << " is drawn too small to read";
}

TEST(BlueMarble, TwentyLaunchesKeepTheRegistryExactAndTheHudReadable) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.load(kScript, error)) << error;
    ASSERT_EQ(input.events().size(), 20u);
    for (long frame = 0; frame < kFrames; frame += 300) {
        headless.play(input, 300);
        expect_registry_exact(world, *Debris_Manager_CS::Instance, frame + 299);
    }
    const Debris_Manager_CS& registry = *Debris_Manager_CS::Instance;
    EXPECT_GT(registry.satellite_count(), 0);

    const eng::Json texts = headless.engine().dump()["texts"];
    auto text = [&](const char* path) { return texts.value(path, std::string("(missing)")); };
    EXPECT_EQ(text("HUD/Count_Text"),
              fmt::format("Satellite = {:03d} : Debris = {:03d}", registry.satellite_count(),
                          registry.debris_count()));
    EXPECT_EQ(text("HUD/Limit_Text"), "Limit = 200");
    const std::string name = text("HUD/Name_Text");
    EXPECT_TRUE(craft_name(name) == name.size() && name.ends_with("#0039"))
        << name << ": forty craft from twenty presses at two sites; the newest is named";
    EXPECT_EQ(text("HUD/Planet_Name_Text"), "Blue Marble");
    const std::string closest = text("HUD/Closest_Text");
    EXPECT_TRUE(closest == "Closest = Blue Marble" || closest == "Closest = Moon") << closest;
    EXPECT_TRUE(shows_number(text("HUD/Surface_Text"), "To surface = ", 1))
        << text("HUD/Surface_Text");
    EXPECT_TRUE(shows_number(text("HUD/Speed_Text"), "Speed = ", 1)) << text("HUD/Speed_Text");
    EXPECT_TRUE(shows_number(text("HUD/Boost_Text"), "Boost Time = ", 2)) << text("HUD/Boost_Text");

    const std::string log = text("HUD/Log_Panel/Log_Text");
    std::vector<std::string> lines;
    for (size_t at = 0, next; at <= log.size(); at = next + 1) {
        next = std::min(log.find('\n', at), log.size());
        lines.push_back(log.substr(at, next - at));
    }
    EXPECT_EQ(lines.size(), 10u) << log;
    for (const std::string& l : lines)
        EXPECT_TRUE(is_log_line(l)) << "'" << l << "'";
}

TEST(BlueMarble, TheExecutableLeavesTheSameTextsInItsDump) {
    namespace fs = std::filesystem;
    const fs::path dump = fs::temp_directory_path() / "orbit_blue_marble_dump.json";
    const std::string command =
        std::string(ORBIT_SANDBOX_EXE) + " --headless --scene blue_marble --input " + kScript +
        " --frames " + std::to_string(kFrames) + " --dump " + dump.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dump);
    const eng::Json d = eng::Json::parse(in, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    fs::remove(dump);

    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.load(kScript, error)) << error;
    headless.play(input, kFrames);
    EXPECT_EQ(d["scene"], "blue_marble");
    EXPECT_EQ(d["texts"], headless.engine().dump()["texts"])
        << "the run repeats exactly in and out of the test";
}

// The HUD's controls played by taps and by keys: planets step, the speed switch slows the
// game with its step, the menu window pauses and its No resumes at full speed.
TEST(BlueMarble, TheHudControlsPlayByTapAndByKey) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    eng::InputScript input;
    std::string error;
    ASSERT_TRUE(input.parse(R"(10 tap Launch_Button
20 key mouse1
40 tap Planet_Plus_Button
60 key e
80 tap Time_Scale_Button
100 tap Menu_Button
)",
                            "script", error))
        << error;
    auto text = [&](const char* path) {
        return headless.engine().dump()["texts"].value(path, std::string("(missing)"));
    };
    headless.play(input, 30);
    EXPECT_EQ(Debris_Manager_CS::Instance->satellite_count(), 4)
        << "a tap and the right mouse button, two sites each";
    headless.play(input, 20);
    EXPECT_EQ(text("HUD/Planet_Name_Text"), "Moon");
    headless.play(input, 20);
    EXPECT_EQ(text("HUD/Planet_Name_Text"), "Midpoint") << "E steps the planet once";
    headless.play(input, 20);
    EXPECT_EQ(text("HUD/Time_Scale_Button/Time_Scale_Text"), "Time x 0.75");
    EXPECT_EQ(world.time().time_scale(), 0.75f);
    EXPECT_FLOAT_EQ(world.time().fixed_step(), 0.0125f);
    headless.play(input, 20);
    EXPECT_TRUE(headless.engine().dump()["paused"].get<bool>());
    EXPECT_EQ(world.time().time_scale(), 0.0f);

    eng::InputScript close;
    ASSERT_TRUE(close.parse("120 tap Confirm_No_Button\n", "script", error)) << error;
    headless.play(close, 20);
    EXPECT_FALSE(headless.engine().dump()["paused"].get<bool>());
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_EQ(text("HUD/Time_Scale_Button/Time_Scale_Text"), "Time x 0.75");
}

// In both stages and the menu every control a finger can hold keeps that finger from the camera
// while held, and every button gives its press feedback with a click.
TEST(BlueMarble, EveryHoldableControlHoldsItsFingerAndEveryButtonFeelsPressed) {
    for (const char* stage : {"blue_marble", "sandbox", "menu"}) {
        SCOPED_TRACE(stage);
        test::HeadlessEngine headless;
        headless.load(stage);
        headless.frames(1);
        eng::World& world = headless.world();
        const std::vector<eng::Selectable*> controls = world.find_components<eng::Selectable>(true);
        EXPECT_GE(controls.size(), 3u);
        for (eng::Selectable* control : controls) {
            const eng::GameObject& o = control->game_object();
            SCOPED_TRACE(o.path());
            auto* listener = o.get_component<Touch_Event_Listener_CS>();
            auto* pointer = o.get_component<eng::PointerEvents>();
            ASSERT_TRUE(listener && pointer);
            auto* effect = o.get_component<UI_Button_Pressing_Effect_CS>();
            const bool isButton = o.get_component<eng::Button>() != nullptr;
            EXPECT_EQ(effect != nullptr, isButton) << "buttons, and only buttons, shrink";
            pointer->pointer_down(77);
            EXPECT_EQ(listener->fingerID, 77);
            if (effect) {
                EXPECT_EQ(effect->target_scale(), eng::Vec3(0.9f));
                ASSERT_NE(effect->buttonSound, nullptr) << "no click";
                const auto* source = o.get_component<eng::AudioSource>();
                ASSERT_NE(source, nullptr);
                // (A source on a hidden page is silent.)
                if (o.active_in_hierarchy()) {
                    EXPECT_TRUE(
                        headless.engine().mixer()->is_playing(*source, *effect->buttonSound))
                        << "the click sounds";
                }
            }
            pointer->pointer_up(77);
            EXPECT_EQ(listener->fingerID, -1);
            if (effect) {
                EXPECT_EQ(effect->target_scale(), eng::Vec3(1.0f));
            }
        }
    }
}

// The HUD at every window shape a player may have, portrait 9:16 to ultra-wide 21:9, on every
// stage: no two elements shown at once overlap (the log's backdrop once covered the launch
// controls in portrait; the Q key's Shot button, drawn in screen pixels at the top left, once
// covered "Satellite = ..."; on a phone held upright the planet switch covered it too; a notice;
// the first-visit hint; the event log, full), each stays on screen, and at the
// reference size every text is drawn at 16 px or more (a cap height of 10 px in the HUD's font).
TEST(BlueMarble, TheHudLaysOutWithoutOverlapsAtEveryAspect) {
    for (const char* stage : {"blue_marble", "twin_worlds", "moon_harbor", "rock_belt"}) {
        SCOPED_TRACE(stage);
        test::HeadlessEngine headless;
        // A first visit, with its hint, and a notice shown: neither may cover a control.
        headless.world().service<eng::Preferences>()->delete_key(
            UI_First_Visit_Hint_CS::kVisitedKey);
        headless.load(stage);
        headless.frames(1);
        UI_Notice_CS::Show_In(headless.world(), UI_Notice_CS::Notice::No_Craft);
        headless.frames(1);
        expect_hud_laid_out(headless.world());
        // Later in the visit: the hint gone with the first launch, the event log shown and full.
        headless.world().find_components<UI_First_Visit_Hint_CS>().at(0)->Dismiss();
        General_Settings_CS::Current_Option_Data->Show_Log = true;
        headless.world().find("Options")->get_component<Option_Manager_CS>()->Update_Log();
        for (int i = 1; i <= 12; ++i)
            UI_Log_Control_CS::Post("Sat. #{:04d} Launcehd.", i);
        headless.frames(1);
        expect_hud_laid_out(headless.world(), false);
        General_Settings_CS::Current_Option_Data->Show_Log = false;
    }
}

}  // namespace
