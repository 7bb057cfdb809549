// The fader and the scene opener: a scene opens behind a fade-in of picture and sound and is
// left through a fade-out, on real time; a press locks the whole UI and the next scene loads
// once the fade-out ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/Game_Components.h"
#include "Scripts/Game_Controller_CS.h"
#include "Scripts/Scene_Open_CS.h"
#include "Scripts/UI_Fade_Control_CS.h"
#include "engine/audio/audio.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"

namespace {

using eng::Vec2;
using eng::Vec4;

// A headless world whose scene loads are recorded instead of made, a full-screen fader and a
// HUD of two buttons (the opener on "Go_Button") and a toggle.
class Fades : public ::testing::Test {
public:
    struct Load {
        std::string scene;
        uint64_t frame;
        float timeScale;
    };
    // What the player sees and hears after one frame.
    struct Shown {
        float alpha;
        float volume;
    };

    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    eng::Mixer& mixer = *headless.engine().mixer();
    eng::UiSystem& ui = *headless.engine().ui();
    std::vector<Load> loads;
    eng::Image* fadeImage = nullptr;
    Scene_Open_CS* opener = nullptr;

    static constexpr Vec4 kFadeColor{0.1f, 0.2f, 0.3f, 1.0f};

    void SetUp() override {
        world.set_scene_name("Here");
        world.set_scene_loader([this](eng::World& w, const std::string& scene) {
            loads.push_back({scene, w.time().frame_count(), w.time().time_scale()});
        });
        world.create_object("Game_Controller")->add_component<Game_Controller_CS>();
    }

    void add_fader(float fadeTime) {
        eng::GameObject* canvas = world.create_object("Fader");
        canvas->add_component<eng::Canvas>()->sortOrder = 1000;
        eng::GameObject* o = world.create_object("Fade_Image", canvas);
        full_screen(o);
        fadeImage = o->add_component<eng::Image>();
        fadeImage->color = kFadeColor;
        fadeImage->raycastTarget = false;
        o->add_component<UI_Fade_Control_CS>()->Fade_Time = fadeTime;
    }

    // A 200 x 100 button centred at `centre` below the HUD canvas, with a label.
    eng::GameObject* button(const std::string& name, Vec2 centre) {
        eng::GameObject* o = world.create_object(name, hud());
        place(o, centre);
        o->add_component<eng::Image>();
        o->add_component<eng::Button>();
        eng::GameObject* label = world.create_object("Label", o);
        full_screen(label);
        label->add_component<eng::Text>()->text = name;
        return o;
    }

    void add_hud() {
        opener = button("Go_Button", {340, 360})->add_component<Scene_Open_CS>();
        button("Other_Button", {940, 360});
        eng::GameObject* option = world.create_object("Option_Toggle", hud());
        place(option, {640, 560});
        option->add_component<eng::Image>();
        option->add_component<eng::Toggle>()->isOn = false;
    }

    // Steps frames of `dt` and notes what each one showed.
    std::vector<Shown> run(int count, float dt) {
        std::vector<Shown> shown;
        for (int i = 0; i < count; ++i) {
            headless.frames(1, dt);
            shown.push_back({fadeImage ? fadeImage->color.w : -1.0f, mixer.master_volume()});
        }
        return shown;
    }

    void tap(Vec2 at) {
        world.input().touch_down(1000, at);
        headless.frames(1);
        world.input().touch_up(1000);
        headless.frames(1);
    }

    void fresh() {
        world.clear();
        reset_game_statics();
        loads.clear();
        fadeImage = nullptr;
        opener = nullptr;
        hud_ = nullptr;
        mixer.set_master_volume(1.0f);
        SetUp();
    }

private:
    eng::GameObject* hud() {
        if (!hud_) {
            hud_ = world.create_object("HUD");
            hud_->add_component<eng::Canvas>();
        }
        return hud_;
    }
    static void full_screen(eng::GameObject* o) {
        auto* rect = o->add_component<eng::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
    }
    // Centred at a point of the 1280 x 720 screen.
    static void place(eng::GameObject* o, Vec2 centre) {
        auto* rect = o->add_component<eng::RectTransform>();
        rect->anchoredPosition = centre - Vec2(640, 360);
        rect->sizeDelta = {200, 100};
    }
    eng::GameObject* hud_ = nullptr;
};

TEST_F(Fades, TheFadeInUncoversAndRaisesTheVolumeOverFadeTimeRealSeconds) {
    struct Case {
        float fadeTime;
        float frameTime;
        float timeScale;
    };
    const Case cases[] = {
        {1.0f, 1.0f / 60.0f, 1.0f},
        {0.5f, 1.0f / 30.0f, 1.0f},
        {1.0f, 1.0f / 60.0f, 0.0f},  // a scene entered while stopped fades in all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fadeTime << " s at " << c.frameTime << " s a frame, x" << c.timeScale);
        fresh();
        world.time().set_time_scale(c.timeScale);
        add_fader(c.fadeTime);
        const int frames = static_cast<int>(c.fadeTime / c.frameTime);
        const std::vector<Shown> shown = run(frames + 4, c.frameTime);
        EXPECT_EQ(shown[0].alpha, 1.0f) << "the scene starts covered";
        EXPECT_EQ(shown[0].volume, 0.0f) << "and silent";
        for (int k = 0; k < frames; ++k) {
            const float progress = static_cast<float>(k) * c.frameTime / c.fadeTime;
            EXPECT_NEAR(shown[k].alpha, 1.0f - progress, 1e-4f) << "frame " << k;
            EXPECT_NEAR(shown[k].volume, progress, 1e-4f) << "frame " << k;
        }
        // The float sum of the frame times may fall just short of the fade time: one frame more.
        EXPECT_GT(shown[frames - 1].alpha, 0.0f);
        EXPECT_EQ(shown[frames + 2].alpha, 0.0f);
        EXPECT_EQ(shown[frames + 2].volume, 1.0f);
        EXPECT_EQ(shown.back().alpha, 0.0f) << "and stays uncovered";
        EXPECT_EQ(eng::Vec3(fadeImage->color), eng::Vec3(kFadeColor)) << "only alpha changes";
    }
}

TEST_F(Fades, AFadeTimeOfZeroUncoversAtOnceAndOpensInTheFrameOfThePress) {
    add_fader(0.0f);
    add_hud();
    const std::vector<Shown> shown = run(1, 1.0f / 60.0f);
    EXPECT_EQ(shown[0].alpha, 0.0f);
    EXPECT_EQ(shown[0].volume, 1.0f);
    opener->Set_Scene_Name("Next");
    const uint64_t pressed = world.time().frame_count();
    opener->Button_Push();
    EXPECT_EQ(fadeImage->color.w, 0.0f) << "the fade-out changes nothing";
    EXPECT_EQ(mixer.master_volume(), 1.0f);
    run(1, 1.0f / 60.0f);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].scene, "Next");
    EXPECT_EQ(loads[0].frame, pressed + 1) << "the load of the press's frame";
    EXPECT_EQ(loads[0].timeScale, 1.0f);
}

// With Fade_Time 1 at a steady 60 frames a second: the picture darkens and the sound drops
// every frame, never quite to opaque and silent, and the scene loads about one second after
// the press at time scale 1 - also when the press came while the game was paused.
TEST_F(Fades, TheOpeningFadesOutAndLoadsAboutOneSecondAfterThePress) {
    struct Case {
        bool paused;
        std::string sceneName;
        std::string loaded;
    };
    const Case cases[] = {
        {false, "menu", "menu"},
        {true, "menu", "menu"},
        {false, "", "Here"},  // no name: the scene open now again
    };
    constexpr float dt = 1.0f / 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.paused ? "paused, " : "") << "'" << c.sceneName << "'");
        fresh();
        add_fader(1.0f);
        add_hud();
        run(70, dt);
        ASSERT_EQ(fadeImage->color.w, 0.0f) << "faded in";
        if (c.paused)
            Game_Controller_CS::Instance->Pause(true);
        opener->Set_Scene_Name(c.sceneName);
        const uint64_t pressed = world.time().frame_count();
        opener->game_object().add_component<eng::AudioSource>()->playOnAwake = false;
        test::set_field(*opener, "pushSound", "\"click\"");
        opener->Button_Push();
        EXPECT_EQ(world.time().time_scale(), 0.0f) << "the simulation stops at the press";
        EXPECT_TRUE(test::plays(headless.engine(), opener->game_object(), "click"))
            << "the press clicks";
        const std::vector<Shown> shown = run(70, dt);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].scene, c.loaded);
        EXPECT_EQ(loads[0].timeScale, 1.0f) << "the new scene starts at normal speed";
        const int frames = static_cast<int>(loads[0].frame - pressed);
        EXPECT_NEAR(frames, 60, 1);
        float highest = 0.0f;
        for (int k = 0; k + 1 < frames; ++k) {
            const float progress = static_cast<float>(k + 1) * dt;
            EXPECT_NEAR(shown[k].alpha, progress, 1e-4f) << "frame " << k;
            EXPECT_NEAR(shown[k].volume, 1.0f - progress, 1e-4f) << "frame " << k;
            highest = std::max(highest, shown[k].alpha);
        }
        EXPECT_LT(highest, 1.0f) << "never quite opaque before the load";
        EXPECT_GT(highest, 1.0f - 1.5f * dt);
        EXPECT_GT(mixer.master_volume(), 0.0f) << "nor quite silent";
    }
}

TEST_F(Fades, WithoutAFadeTheOpeningLoadsInTheFrameOfThePress) {
    for (const bool haveFader : {true, false}) {
        SCOPED_TRACE(haveFader ? "pushed without fading" : "no fader in the scene");
        fresh();
        if (haveFader)
            add_fader(1.0f);
        add_hud();
        run(70, 1.0f / 60.0f);
        opener->Set_Scene_Name("Next");
        const uint64_t pressed = world.time().frame_count();
        if (haveFader)
            opener->Button_Push_Without_Fading();
        else
            opener->Button_Push();
        run(1, 1.0f / 60.0f);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].frame, pressed + 1);
        EXPECT_EQ(loads[0].timeScale, 1.0f);
        if (haveFader) {
            EXPECT_EQ(fadeImage->color.w, 0.0f) << "no fade-out ran";
        }
    }
}

// After a press every other button is gone, the pressed one stays drawn but dead, and no
// button or toggle reacts any more.
TEST_F(Fades, APressLocksTheWholeInterface) {
    add_fader(1.0f);
    add_hud();
    run(2, 1.0f / 60.0f);
    eng::GameObject* go = world.find("HUD/Go_Button");
    eng::GameObject* other = world.find("HUD/Other_Button");
    auto* toggle = world.find("HUD/Option_Toggle")->get_component<eng::Toggle>();
    ASSERT_EQ(ui.control_at({940, 360}), other);
    ASSERT_EQ(ui.control_at({640, 560}), &toggle->game_object());

    opener->Set_Scene_Name("Next");
    opener->Button_Push();

    EXPECT_FALSE(go->get_component<eng::Button>()->enabled());
    EXPECT_TRUE(go->get_component<eng::Image>()->enabled()) << "the pressed button stays";
    EXPECT_TRUE(go->find("Label")->get_component<eng::Text>()->enabled());
    EXPECT_FALSE(other->get_component<eng::Button>()->enabled());
    EXPECT_FALSE(other->get_component<eng::Image>()->enabled()) << "the other button is gone";
    EXPECT_FALSE(other->find("Label")->get_component<eng::Text>()->enabled());
    EXPECT_FALSE(toggle->interactable);
    EXPECT_TRUE(fadeImage->enabled()) << "the fader is no button";

    EXPECT_EQ(ui.control_at({340, 360}), nullptr) << "the pressed button is dead";
    EXPECT_EQ(ui.control_at({940, 360}), nullptr);
    tap({640, 560});
    EXPECT_FALSE(toggle->is_on()) << "the toggle does not flip";
}

}  // namespace
