// Two engines in one process: each has its own UI (its canvases, its taps), its own sprites,
// sounds and decks, so either can go first while the other plays on, and an engine made after
// one has gone (which may take its addresses) starts clean. Under the sanitizers a touch of
// anything a gone engine owned is an error.

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Scriptable Objects/Scripts/Debris_Deck.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Launcher_Manager_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/input/script.h"
#include "engine/input/tap_locator.h"
#include "engine/runtime/engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// One engine playing the stage, with a script that taps the launch button now and then.
struct Running {
    std::unique_ptr<eng::Engine> engine;
    eng::InputScript script;
    long frame = 0;

    eng::World& world() { return engine->world(); }
    void frames(int count) {
        for (int i = 0; i < count; ++i, ++frame) {
            world().input().begin_frame();
            script.apply(frame, world());
            engine->frame(1.0f / 60.0f);
        }
    }
    size_t spacecraft() { return world().find_components<Debris_ID_CS>().size(); }
    bool random_mode() {
        return world()
            .find("Launcher_Manager")
            ->get_component<Debris_Launcher_Manager_CS>()
            ->random_mode();
    }
    const eng::Sprite* handle_sprite() {
        return world().find("HUD/Boost_Slider/Handle")->get_component<eng::Image>()->sprite;
    }
    const eng::Sprite* badge_sprite() {
        eng::GameObject* dot = world().find("Badge/Dot");
        return dot ? dot->get_component<eng::Image>()->sprite : nullptr;
    }
    // The deck the launch sites read, as kept by this engine's content.
    const Debris_Deck* deck() {
        std::string error;
        const Debris_Deck* d = Debris_Deck::load("blue_marble", engine->content(), error);
        EXPECT_NE(d, nullptr) << error;
        return d;
    }
};

class TwoEngines : public ::testing::Test {
protected:
    fs::path root = fs::temp_directory_path() /
                    ("orbit_two_engines_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        test::prepare_registry();
        fs::remove_all(root);
        fs::copy(test::content_root(), root, fs::copy_options::recursive);
        fs::create_directories(root / "sprites");
        const unsigned char px[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                      0,   0, 255, 255, 255, 255, 255, 255};
        ASSERT_TRUE(stbi_write_png((root / "sprites" / "dot.png").c_str(), 2, 2, 4, px, 8));
        // The stage with a badge on a canvas of its own that shows the sprite.
        std::ifstream in(root / "scenes" / "blue_marble.json");
        eng::Json scene = eng::Json::parse(in, nullptr, false);
        ASSERT_TRUE(scene.is_object());
        scene["objects"].push_back(eng::Json::parse(R"({"name": "Badge",
            "components": [{"type": "Canvas", "sortOrder": 5}], "children": [{"name": "Dot",
            "components": [{"type": "RectTransform", "sizeDelta": [20, 20]},
                           {"type": "Image", "sprite": "dot", "raycastTarget": false}]}]})"));
        // The random mode, on at the start, shows that sprite on the boost slider's handle.
        for (eng::Json& object : scene["objects"])
            if (object["name"] == "Launcher_Manager")
                for (eng::Json& component : object["components"])
                    if (component["type"] == "Debris_Launcher_Manager_CS")
                        component["randomHandleSprite"] = "dot";
        std::ofstream(root / "scenes" / "two_engines.json") << scene.dump();
    }
    void TearDown() override { fs::remove_all(root); }

    // Taps of the launch button and the random switch, from a few frames on.
    static std::string taps_from(long frame) {
        return std::to_string(frame + 1) + " tap Launch_Button\n" + std::to_string(frame + 3) +
               " tap Random_On_Button\n";
    }

    // An engine on the stage, its script tapping a few frames in.
    std::unique_ptr<Running> start() {
        auto run = std::make_unique<Running>();
        eng::EngineConfig config;
        config.contentRoot = root.string();
        config.headless = true;
        run->engine = std::make_unique<eng::Engine>(config);
        run->world().input().screen_width = 1280;
        run->world().input().screen_height = 720;
        std::string error;
        EXPECT_TRUE(run->engine->load_scene("two_engines", error)) << error;
        EXPECT_TRUE(run->script.parse(taps_from(2), "two engines", error)) << error;
        return run;
    }

    // Taps on one engine's controls launch there, with its deck, and switch its random mode
    // (and its sprite on the handle) off; nothing changes in the other engine.
    static void taps_reach_only(Running& tapped, Running* other) {
        // The game keeps one selected planet for the process: the last engine made chose it.
        tapped.world().find("Planet_Manager")->get_component<Planet_Manager_CS>()->Switch_Planet(0);
        const size_t before = tapped.spacecraft();
        const size_t otherBefore = other ? other->spacecraft() : 0;
        const bool otherRandom = other && other->random_mode();
        ASSERT_TRUE(tapped.random_mode());
        EXPECT_EQ(tapped.handle_sprite(), tapped.badge_sprite()) << "the engine's own sprite";
        tapped.frames(8);
        EXPECT_GT(tapped.spacecraft(), before);
        EXPECT_FALSE(tapped.random_mode());
        EXPECT_EQ(tapped.handle_sprite(), nullptr);
        if (other) {
            EXPECT_EQ(other->spacecraft(), otherBefore);
            EXPECT_EQ(other->random_mode(), otherRandom);
        }
    }

    // Each engine's UI, sprites and decks are its own.
    static void expect_separate(Running& a, Running& b) {
        EXPECT_NE(a.world().service<eng::TapLocator>(), nullptr);
        EXPECT_NE(a.world().service<eng::TapLocator>(), b.world().service<eng::TapLocator>());
        for (eng::Canvas* canvas : a.engine->ui()->canvases())
            EXPECT_EQ(&canvas->world(), &a.world());
        ASSERT_NE(a.badge_sprite(), nullptr);
        EXPECT_NE(a.badge_sprite(), b.badge_sprite());
        ASSERT_NE(a.deck(), nullptr);
        EXPECT_NE(a.deck(), b.deck());
        EXPECT_EQ(a.deck()->debrisProps[0].Prefab->library, &a.engine->content());
    }
};

TEST_F(TwoEngines, EitherCanGoFirstWhileTheOtherPlaysOn) {
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first made, first gone" : "last made, first gone");
        std::unique_ptr<Running> first = start();
        std::unique_ptr<Running> second = start();
        first->frames(2);
        second->frames(2);
        expect_separate(*first, *second);
        expect_separate(*second, *first);
        taps_reach_only(*first, second.get());
        taps_reach_only(*second, first.get());

        std::unique_ptr<Running>& gone = firstGoesFirst ? first : second;
        std::unique_ptr<Running>& stays = firstGoesFirst ? second : first;
        gone.reset();
        // The one that stays plays on: its random mode back on, then the same taps.
        stays->script = {};
        std::string error;
        ASSERT_TRUE(stays->script.parse(std::to_string(stays->frame + 1) +
                                            " tap Random_Off_Button\n" +
                                            taps_from(stays->frame + 2),
                                        "again", error))
            << error;
        stays->frames(3);
        taps_reach_only(*stays, nullptr);

        // A new engine may take the gone one's addresses; it reads its own files anew.
        std::unique_ptr<Running> next = start();
        next->frames(2);
        expect_separate(*next, *stays);
        taps_reach_only(*next, stays.get());
        stays.reset();
        next->frames(2);
    }
}

}  // namespace
