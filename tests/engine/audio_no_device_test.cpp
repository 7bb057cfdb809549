// Without a usable sound device the mixer falls back to SDL's dummy driver, says so once and
// everything goes on working. Its own program: these tests change the process environment.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/io/content.h"
#include "tests/support/headless_engine.h"

namespace {

TEST(AudioNoDevice, FallsBackToTheDummyDriver) {
    // A driver that does not exist stands for a machine without sound hardware.
    setenv("SDL_AUDIODRIVER", "no_such_sound_driver", 1);
    test::LogCapture log;
    eng::World world;
    eng::Mixer mixer(false);  // as a presented run would
    world.add_system(&mixer);
    world.provide<eng::Mixer>(&mixer);
    EXPECT_EQ(mixer.driver(), "dummy");
    EXPECT_TRUE(log.contains("dummy driver")) << "says why there is no sound";
    EXPECT_EQ(log.lines().size(), 1u) << "in one line";

    eng::ContentLibrary content(test::content_root());
    content.set_generated_root(test::generated_content_root());
    std::string error;
    const eng::AudioClip* launch = eng::load_audio_clip(content, "sounds/launch.wav", error);
    ASSERT_NE(launch, nullptr) << error;
    auto* source = world.create_object("S")->add_component<eng::AudioSource>();
    source->outputGroup = "Sound";
    source->clip = launch;
    source->play();
    source->play_one_shot(launch);
    EXPECT_TRUE(source->is_playing());
    EXPECT_TRUE(mixer.set_float("Sound", -80.0f));
    for (int i = 0; i < 10; ++i)
        world.frame(1.0f / 60.0f);
    world.clear();
    world.remove_system(&mixer);
}

// A machine without a sound server or card: the mixer tries none of the drivers whose server
// is absent, so their client libraries print nothing; our one line says sound is silent.
TEST(AudioNoDevice, StartsQuietlyWithoutServerOrCard) {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("PULSE_SERVER");
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    char folder[] = "/tmp/orbit_audio_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("XDG_RUNTIME_DIR", folder, 1);  // a runtime folder with no server sockets

    char errFile[] = "/tmp/orbit_audio_err_XXXXXX";
    const int errFd = mkstemp(errFile);
    ASSERT_GE(errFd, 0);
    std::fflush(stderr);
    const int savedErr = dup(2);
    dup2(errFd, 2);
    std::string driver;
    test::LogCapture log;
    {
        eng::Mixer mixer(false);
        driver = mixer.driver();
    }
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    close(errFd);
    std::ifstream in(errFile);
    std::stringstream printed;
    printed << in.rdbuf();
    std::filesystem::remove(errFile);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(printed.str(), "") << "the sound libraries printed on stderr";
    if (driver == "dummy") {
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("silent"), std::string::npos) << log.lines()[0];
    } else {
        EXPECT_TRUE(log.lines().empty()) << "a device opened (" << driver << "): nothing to say";
    }
}

}  // namespace
