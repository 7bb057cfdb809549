// Without a usable sound device the mixer falls back to SDL's dummy driver and everything
// goes on working. Its own program: the device opens once per process.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio.h"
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

    std::string error;
    const eng::AudioClip* launch =
        eng::load_audio_clip(test::content_root() + "/sounds/launch.wav", error);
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

}  // namespace
