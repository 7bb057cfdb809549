// Who owns a sound: clips belong to the content library they were read from, the device to
// the mixers. Libraries and mixers go in any order without a chunk played or freed after its
// library or the device is gone (run under the sanitizers to see it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/io/content.h"
#include "tests/support/headless_engine.h"

namespace {

// A new library on each call, owned by the caller, so that a test can destroy it at a chosen
// moment and see what happens to its clips.
std::unique_ptr<eng::ContentLibrary> library() {
    auto content = std::make_unique<eng::ContentLibrary>(test::content_root());
    content->set_generated_root(test::generated_content_root());
    return content;
}

// The clip stays the library's own: the pointer returned is dead once that library is destroyed.
const eng::AudioClip* load(eng::ContentLibrary& content, const std::string& name) {
    std::string error;
    const eng::AudioClip* clip = eng::load_audio_clip(content, "sounds/" + name + ".wav", error);
    EXPECT_NE(clip, nullptr) << error;
    return clip;
}

// A world with a mixer and one looping source, as an engine has.
struct Player {
    // The world is declared before the mixer and so is destroyed after it, though it holds a
    // pointer to it. The destructor below therefore empties the world and unregisters the mixer
    // first.
    eng::World world;
    eng::Mixer mixer{true};
    eng::AudioSource* source = nullptr;
    Player() {
        world.add_system(&mixer);
        world.provide<eng::Mixer>(&mixer);
        source = world.create_object("Source")->add_component<eng::AudioSource>();
        source->loop = true;
    }
    ~Player() {
        world.clear();
        world.remove_system(&mixer);
    }
    // Goes straight to the mixer, since the tests need the channel number. The source's own clip
    // field stays unset, yet its is_playing() reports the sound.
    int play(const eng::AudioClip* clip) { return mixer.play(*source, *clip, true, 1.0f, true); }
};

TEST(AudioOwnership, EachLibraryHasItsOwnClipsAndStopsThemWhenItGoes) {
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first library destroyed first" : "second destroyed first");
        // Made before the libraries, so the device is open both when their clips are decoded and
        // when they are destroyed.
        Player player;
        auto first = library();
        auto second = library();
        const eng::AudioClip* a = load(*first, "bgm");
        const eng::AudioClip* b = load(*second, "bgm");
        ASSERT_TRUE(a && b);
        EXPECT_NE(a, b) << "the same file read by two libraries gives two clips";
        EXPECT_EQ(load(*first, "bgm"), a) << "a library reads a file once";

        const int channelA = player.play(a);
        // The same source plays twice, and the second sound doesn't replace the first: both
        // channels run, each with a clip from a different library.
        const int channelB = player.play(b);
        ASSERT_GE(channelA, 0);
        ASSERT_GE(channelB, 0);
        // References to the owning pointers, so that one body covers both orders. With
        // firstGoesFirst false, second is destroyed and channelA is the one that must play on.
        auto& goes = firstGoesFirst ? first : second;
        auto& stays = firstGoesFirst ? second : first;
        const int goneChannel = firstGoesFirst ? channelA : channelB;
        const int keptChannel = firstGoesFirst ? channelB : channelA;
        // One of a and b dangles from here on, so only channel numbers are used below.
        goes.reset();
        EXPECT_FALSE(eng::Mixer::channel_playing(goneChannel)) << "its clip stopped with it";
        EXPECT_TRUE(eng::Mixer::channel_playing(keptChannel)) << "the other library's plays on";
        // Runs the mixer once after a clip has vanished, to show that it no longer touches it. The
        // source still counts as playing through its other sound.
        player.world.frame(1.0f / 60.0f);
        EXPECT_TRUE(player.source->is_playing());
        stays.reset();
        EXPECT_FALSE(eng::Mixer::channel_playing(keptChannel));
        player.world.frame(1.0f / 60.0f);
        EXPECT_FALSE(player.source->is_playing());
    }
}

TEST(AudioOwnership, TheDeviceClosesWithTheLastMixerAndReopens) {
    auto content = library();
    const eng::AudioClip* clip = load(*content, "click");
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->ready()) << "no device yet: nothing to decode for";
    {
        // Both mixers share one device, which must outlast the first to go and close with the
        // second at the end of this block.
        auto first = std::make_unique<Player>();
        auto second = std::make_unique<Player>();
        EXPECT_TRUE(clip->ready());
        const int channel = second->play(load(*content, "bgm"));
        ASSERT_GE(channel, 0);
        first.reset();
        EXPECT_GT(eng::Mixer::channel_count(), 0) << "one mixer left: the device stays open";
        EXPECT_TRUE(clip->loaded());
        EXPECT_TRUE(eng::Mixer::channel_playing(channel)) << "the other mixer's sound plays on";
    }
    // Asked without any mixer alive: the function is static, and a closed device has no channels.
    EXPECT_EQ(eng::Mixer::channel_count(), 0) << "the last mixer closed the device";
    EXPECT_FALSE(clip->loaded()) << "its samples went before the device closed";

    // The clip object outlived the device and lost only its samples, so a new mixer makes the same
    // pointer playable again.
    Player again;
    EXPECT_TRUE(clip->ready()) << "a new device decodes the clip again";
    EXPECT_GE(again.play(clip), 0);
    // The clip pointer is dead after this. The frame that follows must cope with a playing sound
    // whose clip has gone.
    content.reset();  // the library goes while its clip plays and the device is open
    again.world.frame(1.0f / 60.0f);
    EXPECT_FALSE(again.source->is_playing());
}

// Two engines in one process, each with a stage loaded and a sound playing, made and destroyed
// in either order: each plays its own library's clip, and the one left goes on playing.
TEST(AudioOwnership, TwoEnginesKeepTheirOwnSounds) {
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst ? "first engine destroyed first" : "second destroyed first");
        auto first = std::make_unique<test::HeadlessEngine>();
        auto second = std::make_unique<test::HeadlessEngine>();
        // Loads a stage, then swaps the launcher's clip for a looping one from that engine's own
        // library, so the sound can't simply run out during the test.
        auto start = [](test::HeadlessEngine& e) {
            e.load("blue_marble");
            e.frames(1);
            auto* source = e.world().find("Launcher_Manager")->get_component<eng::AudioSource>();
            EXPECT_NE(source, nullptr);
            // An ASSERT can't be used here, because it returns without a value and this lambda
            // returns a pointer. The null is passed on for the ASSERT_TRUE below to stop on.
            if (!source)
                return static_cast<eng::AudioSource*>(nullptr);
            source->clip = load(e.engine().content(), "bgm");
            source->loop = true;
            source->play();
            EXPECT_TRUE(source->is_playing());
            return source;
        };
        eng::AudioSource* a = start(*first);
        eng::AudioSource* b = start(*second);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->clip, b->clip) << "each engine's library reads its own clip";

        auto& goes = firstGoesFirst ? first : second;
        auto& stays = firstGoesFirst ? second : first;
        // Picked along with the references, as the source of the engine that goes is destroyed
        // with its world.
        eng::AudioSource* kept = firstGoesFirst ? b : a;
        goes.reset();
        // Frames run after the other engine's library and mixer are gone, so anything still shared
        // between the two would show here.
        stays->frames(2);
        EXPECT_TRUE(kept->is_playing()) << "the engine left plays on";
        stays.reset();
        EXPECT_EQ(eng::Mixer::channel_count(), 0) << "the last engine closed the device";
    }
}

// Relative lookups try the content folder first and the generated folder after it.
TEST(AudioOwnership, TheContentFolderComesBeforeTheGeneratedOne) {
    namespace fs = std::filesystem;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // string literal.
    char made[] = "/tmp/orbit_content_XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path root = made;
    fs::create_directories(root / "sounds");
    fs::create_directories(root / "generated" / "sounds");
    const fs::path shipped = fs::path(test::generated_content_root()) / "sounds";
    // The click goes into both folders and the music only into the generated one, so the path
    // found tells which folder was searched first.
    fs::copy_file(shipped / "click.wav", root / "sounds" / "click.wav");
    fs::copy_file(shipped / "click.wav", root / "generated" / "sounds" / "click.wav");
    fs::copy_file(shipped / "bgm.wav", root / "generated" / "sounds" / "bgm.wav");

    eng::ContentLibrary content(root.string());
    EXPECT_EQ(content.find_file("sounds/bgm.wav"), "") << "no generated folder set";
    content.set_generated_root((root / "generated").string());
    struct Case {
        const char* relative;
        std::string found;
    };
    // The click is found in both places and the content folder wins; the music falls through to
    // the generated folder; a missing file gives "". The name "sounds" exists in both roots but is
    // a folder, so it gives "" as well.
    const Case cases[] = {
        {"sounds/click.wav", (root / "sounds" / "click.wav").string()},
        {"sounds/bgm.wav", (root / "generated" / "sounds" / "bgm.wav").string()},
        {"sounds/none.wav", ""},
        {"sounds", ""},  // a folder is no file
    };
    for (const Case& c : cases)
        EXPECT_EQ(content.find_file(c.relative), c.found) << c.relative;

    std::string error;
    EXPECT_EQ(eng::load_audio_clip(content, "sounds/none.wav", error), nullptr);
    // The message must hold the folder that was searched, not just the file name.
    EXPECT_NE(error.find(root.string()), std::string::npos) << "names where it looked: " << error;
    fs::remove_all(root);
}

}  // namespace
