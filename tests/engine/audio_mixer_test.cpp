// Sound on SDL's dummy driver: the generated clips, audio sources, and the decibel parameters
// and master volume arriving at SDL_mixer's channels.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/audio.h"
#include "engine/audio/audio_registry.h"
#include "tests/support/headless_engine.h"

namespace {

// The shipped content with the sounds this build synthesised.
eng::ContentLibrary& library() {
    // Built on the first call and kept until the program ends, so every test here shares one
    // library and the clip pointers it hands out stay valid from test to test.
    static eng::ContentLibrary content = [] {
        eng::ContentLibrary c(test::content_root());
        c.set_generated_root(test::generated_content_root());
        return c;
    }();
    return content;
}

// For a name the library cannot find the path is "", so samples() opens nothing and returns an
// empty list, which the size check in its test catches.
std::string sound(const std::string& name) {
    return library().find_file("sounds/" + name + ".wav");
}

// A failed load is recorded with EXPECT_NE, which doesn't end the test, and the caller gets null
// back.
const eng::AudioClip* clip(const std::string& name) {
    std::string error;
    const eng::AudioClip* c = eng::load_audio_clip(library(), "sounds/" + name + ".wav", error);
    EXPECT_NE(c, nullptr) << error;
    return c;
}

TEST(AudioClips, TheGameSoundsAreGeneratedAndLoad) {
    struct Case {
        const char* name;
        float minSeconds, maxSeconds;
    };
    const Case cases[] = {{"launch", 0.8f, 1.5f}, {"click", 0.01f, 0.2f}, {"limit", 0.05f, 0.5f},
                          {"random", 0.1f, 0.6f}, {"open", 0.3f, 1.5f},   {"bgm", 20.0f, 30.0f}};
    // A mixer has to exist before ready() is asked: clips are decoded for an open device, and
    // without one ready() is false.
    eng::Mixer mixer(true);
    for (const Case& c : cases) {
        const eng::AudioClip* a = clip(c.name);
        ASSERT_NE(a, nullptr);
        // rfind with position 0 can only match at the very start, so a result of 0 means the path
        // begins with the generated root.
        EXPECT_EQ(a->path.rfind(test::generated_content_root(), 0), 0u)
            << c.name << " comes from the build tree, not the source tree: " << a->path;
        EXPECT_GE(a->length, c.minSeconds) << c.name;
        EXPECT_LE(a->length, c.maxSeconds) << c.name;
        EXPECT_TRUE(a->ready()) << c.name << " loads into SDL_mixer";
    }
    std::string error;
    EXPECT_EQ(eng::load_audio_clip(library(), "sounds/none.wav", error), nullptr);
    EXPECT_NE(error.find("none.wav"), std::string::npos) << error;
}

// The samples of one of our 16-bit mono WAV files.
std::vector<int> samples(const std::string& name) {
    std::ifstream f(sound(name), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int> out;
    // Skips a 44-byte header, then joins two bytes per sample, low byte first: 0x00 0x80 becomes
    // 0x8000, which is -32768 as int16_t. The uint8_t casts keep a low byte of 0x80 or more from
    // being sign-extended over the high one. The bound i + 1 drops an odd last byte, and a file
    // with no samples gives an empty list.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return out;
}

TEST(AudioClips, TheGeneratedSoundsAreCleanAndTheMusicLoops) {
    for (const char* name : {"launch", "click", "limit", "random", "open", "bgm"}) {
        const std::vector<int> s = samples(name);
        // Must stop the test here, as the mean below divides by the size and s.back() needs an
        // element. It covers "bgm" too, which is read again after the loop.
        ASSERT_GT(s.size(), 100u) << name;
        double sum = 0.0;
        int peak = 0;
        for (int v : s) {
            sum += v;
            peak = std::max(peak, std::abs(v));
        }
        // The mean may be off by at most one percent of full scale, about 327 of 32767.
        EXPECT_LT(std::abs(sum / s.size()), 0.01 * 32767) << name << " is centred on zero";
        EXPECT_LT(peak, 32000) << name << " does not clip";
        EXPECT_GT(peak, 8000) << name << " is audible";
        // The music is exempt because it repeats: its end has to meet its start, not fall to
        // silence.
        if (std::string(name) != "bgm") {
            EXPECT_LT(std::abs(s.back()), 50) << name << " ends in silence, without a click";
        }
    }
    // The music's last sample flows into its first like any two neighbours do.
    const std::vector<int> bgm = samples("bgm");
    // The largest jump between neighbouring samples is the measure for the seam. If it were 900,
    // the jump from last to first could be 900 at most; a larger one would stand out at each
    // repeat.
    int largestStep = 0;
    for (size_t i = 1; i < bgm.size(); ++i)
        largestStep = std::max(largestStep, std::abs(bgm[i] - bgm[i - 1]));
    EXPECT_LE(std::abs(bgm.front() - bgm.back()), largestStep);
}

// Gives each test its own world and a mixer on the dummy driver. The world holds a plain pointer
// to the mixer, so the two are tied together in SetUp and taken apart in TearDown, before either
// is destroyed.
class MixerTest : public ::testing::Test {
protected:
    eng::World world;
    eng::Mixer mixer{true};
    void SetUp() override {
        // The mixer is registered twice: as a system, and under its type so that it can be looked
        // up in the world.
        world.add_system(&mixer);
        world.provide<eng::Mixer>(&mixer);
    }
    void TearDown() override {
        // Clearing comes first, so the sources are destroyed while the mixer is still registered
        // with the world.
        world.clear();
        world.remove_system(&mixer);
    }
    // The group names the decibel parameter that applies to the source, such as "BGM" or "Sound".
    // The world owns the object, so the pointer is good until the object is destroyed or the world
    // cleared.
    eng::AudioSource* source(const std::string& group, float volume = 1.0f) {
        eng::GameObject* o = world.create_object("Source " + group);
        auto* s = o->add_component<eng::AudioSource>();
        s->outputGroup = group;
        s->volume = volume;
        return s;
    }
};

TEST_F(MixerTest, UsesTheDummyDriverHeadless) {
    EXPECT_EQ(mixer.driver(), "dummy");
}

TEST_F(MixerTest, DecibelsAndMasterVolumeReachTheChannels) {
    eng::AudioSource* music = source("BGM");
    eng::AudioSource* effects = source("Sound");
    const int bgm = mixer.play(*music, *clip("bgm"), true, 1.0f, true);
    const int sfx = mixer.play(*effects, *clip("bgm"), true, 1.0f, false);
    ASSERT_GE(bgm, 0);
    ASSERT_GE(sfx, 0);
    ASSERT_NE(bgm, sfx);
    // Reads the volumes back from SDL_mixer's channels, where 128 is the loudest, so the steps
    // test what is really applied and not what the mixer remembers.
    auto volumes = [&] {
        return std::pair(eng::Mixer::sdl_channel_volume(bgm), eng::Mixer::sdl_channel_volume(sfx));
    };
    EXPECT_EQ(volumes(), std::pair(128, 128));

    struct Step {
        const char* what;
        std::function<void()> change;
        int bgmVolume, soundVolume;
    };
    // The steps build on each other, so their order matters. A decibel value becomes a factor of
    // 10^(dB/20), multiplied by the master and the source volume: -6.0206 dB is 0.5, so sound
    // falls to 64, and with the master at 0.5 to 32. Refused values leave the earlier state in
    // place, which is why those steps repeat the numbers before them.
    const Step steps[] = {
        {"music off", [&] { EXPECT_TRUE(mixer.set_float("BGM", -80.0f)); }, 0, 128},
        {"music on again", [&] { mixer.set_float("BGM", 0.0f); }, 128, 128},
        {"sound at -6 dB (half)", [&] { mixer.set_float("Sound", -6.0206f); }, 128, 64},
        {"master at half", [&] { mixer.set_master_volume(0.5f); }, 64, 32},
        {"master silent", [&] { mixer.set_master_volume(0.0f); }, 0, 0},
        {"master above 1 is 1", [&] { mixer.set_master_volume(3.0f); }, 128, 64},
        {"a NaN master is refused", [&] { mixer.set_master_volume(NAN); }, 128, 64},
        {"an unknown parameter changes nothing",
         [&] { EXPECT_FALSE(mixer.set_float("Voice", -80.0f)); }, 128, 64},
        {"a NaN parameter is refused", [&] { EXPECT_FALSE(mixer.set_float("BGM", NAN)); }, 128, 64},
        {"below -80 dB is -80 dB", [&] { mixer.set_float("BGM", -200.0f); }, 0, 64},
        {"source volume applies at the next frame",
         [&] {
             // Lifts the -80 dB left by the step before, which would keep the channel at 0
             // whatever the source volume.
             mixer.set_float("BGM", 0.0f);
             music->volume = 0.25f;
             // Parameters and master reach the channels at once, but a changed source volume needs
             // a frame: 128 * 0.25 = 32.
             world.frame(1.0f / 60.0f);
         },
         32, 64},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(volumes(), std::pair(s.bgmVolume, s.soundVolume)) << s.what;
    }
    // Starts at a value other than the expected 0, so the check shows that get_float really wrote
    // it.
    float db = 1.0f;
    EXPECT_TRUE(mixer.get_float("BGM", db));
    EXPECT_FLOAT_EQ(db, 0.0f);
    EXPECT_TRUE(mixer.get_float("Sound", db));
    EXPECT_NEAR(db, -6.0206f, 1e-4f);
    EXPECT_FALSE(mixer.get_float("Voice", db));
}

TEST_F(MixerTest, SourcesPlayLoopStopAndGoWithTheirObject) {
    eng::AudioSource* music = source("BGM");
    music->clip = clip("bgm");
    music->loop = true;
    music->play();
    EXPECT_TRUE(music->is_playing());
    // Started just before stop(), so is_playing() has to turn false even with a one-shot fresh on
    // the mixer.
    music->play_one_shot(clip("click"));
    music->stop();
    EXPECT_FALSE(music->is_playing()) << "stop ends the clip";
    music->play();
    world.frame(1.0f / 60.0f);
    EXPECT_TRUE(music->is_playing());

    // Play on awake: a source that becomes active starts its clip.
    eng::GameObject* o = world.create_object("Late");
    // Switched off before the component is added, so nothing can start until the clip and loop
    // flag are set. Activating the object is then what starts the sound.
    o->set_active(false);
    auto* late = o->add_component<eng::AudioSource>();
    late->clip = clip("bgm");
    late->loop = true;
    EXPECT_FALSE(late->is_playing());
    o->set_active(true);
    EXPECT_TRUE(late->is_playing());
    o->set_active(false);
    EXPECT_FALSE(late->is_playing()) << "an inactive source is silent";

    // Played through the mixer directly to learn the channel number, which can still be asked
    // about once the source is gone.
    const int channel = mixer.play(*music, *clip("bgm"), true, 1.0f, false);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(eng::Mixer::channel_playing(channel));
    // Leaves music dangling; only the channel number is used from here on. The sound must stop at
    // once, with no frame in between.
    world.destroy(&music->game_object());
    EXPECT_FALSE(eng::Mixer::channel_playing(channel)) << "destroying a source stops its sounds";
}

TEST_F(MixerTest, SilentWithoutAClipOrAMixer) {
    eng::AudioSource* s = source("Sound");
    s->play();  // no clip
    s->play_one_shot(nullptr);
    EXPECT_FALSE(s->is_playing());
    // The fixture's mixer keeps the device open meanwhile, so the silence comes from this world
    // having no mixer and not from a clip that can't be decoded.
    eng::World bare;  // a world without a mixer
    auto* lone = bare.create_object("Lone")->add_component<eng::AudioSource>();
    lone->clip = clip("click");
    lone->play();
    lone->play_one_shot(clip("click"));
    EXPECT_FALSE(lone->is_playing());
}

TEST_F(MixerTest, ScenesNameClipsAndTheMixer) {
    test::prepare_registry();
    eng::ComponentRegistry& r = eng::ComponentRegistry::global();
    // The registry is global to the process, so the audio components are registered only if they
    // aren't there yet.
    if (!r.find("AudioSource"))
        eng::register_audio_components(r);
    auto* s = source("");
    eng::LoadContext ctx;
    ctx.file = "test";
    ctx.world = &world;
    ctx.content = &library();
    const eng::ComponentType* type = r.find("AudioSource");
    ASSERT_NE(type, nullptr);
    // Readers return an empty string on success and an error text otherwise. The bare name
    // "launch" stands for sounds/launch.wav, and the next check expects the very pointer that
    // clip() gets, since the library reads a file once.
    EXPECT_EQ(type->field("clip")->read(*s, eng::Json("launch"), ctx), "");
    EXPECT_EQ(s->clip, clip("launch"));
    const std::string missing = type->field("clip")->read(*s, eng::Json("whoosh"), ctx);
    EXPECT_NE(missing.find("whoosh"), std::string::npos) << missing;
    // A name that would climb out of the sounds folder is turned down with its own message.
    EXPECT_NE(
        type->field("clip")->read(*s, eng::Json("../secret"), ctx).find("inside content/sounds"),
        std::string::npos);
    // A mixer field is resolved through the context's world, so "Main" gives the fixture's mixer,
    // while a number gives an error text.
    eng::Mixer* m = nullptr;
    EXPECT_EQ(eng::read_field(eng::Json("Main"), m, ctx), "");
    EXPECT_EQ(m, &mixer);
    EXPECT_NE(eng::read_field(eng::Json(3), m, ctx), "");
}

}  // namespace
