// Particle systems simulate in game time without GL: bursts, lifetimes, looping, and the
// stopped state an effect waits for before it removes itself.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/particles.h"

namespace {

// Fixed step for every frame in these tests, so frame counts convert to game time: the 0.25 s of
// emission takes 15 frames and the 0.5 s lifetime 30.
constexpr float kDt = 1.0f / 60.0f;

// Creation calls are deferred until finish_construction, so the system already has its playOnAwake
// and burst values when they run; set any later, playOnAwake = false would come too late to keep
// it from starting.
eng::ParticleSystem* make(eng::World& world, bool playOnAwake = true) {
    eng::GameObject* o = world.create_object("Effect", nullptr, /*deferCreatedCalls=*/true);
    auto* ps = o->add_component<eng::ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    ps->burstCount = 25;
    ps->startLifetime = 0.5f;
    ps->duration = 0.25f;
    world.finish_construction(*o);
    return ps;
}

void frames(eng::World& world, int count) {
    for (int i = 0; i < count; ++i)
        world.frame(kDt);
}

TEST(Particles, ABurstLivesItsLifetimeThenTheSystemStops) {
    eng::World world;
    eng::ParticleSystem* ps = make(world);
    EXPECT_FALSE(ps->is_stopped()) << "playing from creation";
    frames(world, 1);
    EXPECT_EQ(ps->particle_count(), 25);
    // 21 frames in total, 0.35 s.
    frames(world, 20);  // past the 0.25 s of emission, inside the 0.5 s of life
    EXPECT_FALSE(ps->is_emitting());
    EXPECT_FALSE(ps->is_stopped()) << "particles still alive";
    // 33 frames in total, 0.55 s, so the whole burst has outlived its 0.5 s.
    frames(world, 12);
    EXPECT_EQ(ps->particle_count(), 0);
    EXPECT_TRUE(ps->is_stopped());
}

TEST(Particles, LoopingNeverStopsAndBurstsEachCycle) {
    eng::World world;
    eng::ParticleSystem* ps = make(world);
    ps->looping = true;
    int most = 0;
    // 300 frames are 5 s, about twenty cycles, so a stop between bursts would show up.
    for (int i = 0; i < 300; ++i) {
        frames(world, 1);
        EXPECT_FALSE(ps->is_stopped());
        most = std::max(most, ps->particle_count());
    }
    EXPECT_GE(most, 50) << "a new burst every 0.25 s while the old ones live 0.5 s";
    ps->stop();
    // stop() ends emission but leaves live particles to age out; 31 frames (0.52 s) outlast even
    // one born just before the call.
    frames(world, 31);
    EXPECT_TRUE(ps->is_stopped());
}

TEST(Particles, ClearStopsAtOnceAndPlayRestarts) {
    eng::World world;
    eng::ParticleSystem* ps = make(world);
    frames(world, 2);
    ps->clear();
    EXPECT_TRUE(ps->is_stopped());
    ps->play();
    EXPECT_FALSE(ps->is_stopped());
    frames(world, 1);
    EXPECT_EQ(ps->particle_count(), 25);
}

TEST(Particles, NothingMovesWhileTimeStands) {
    eng::World world;
    eng::ParticleSystem* ps = make(world);
    frames(world, 1);
    const eng::Vec3 before = ps->particles().front().position;
    world.time().set_time_scale(0.0f);
    // 120 frames would be 2 s at normal speed, four lifetimes, so the burst survives only if
    // ageing follows the scaled time.
    frames(world, 120);
    EXPECT_EQ(ps->particle_count(), 25);
    EXPECT_EQ(ps->particles().front().position, before);
    EXPECT_FALSE(ps->is_stopped());
}

TEST(Particles, NotPlayingOnAwakeIsStoppedFromTheStart) {
    eng::World world;
    eng::ParticleSystem* ps = make(world, /*playOnAwake=*/false);
    frames(world, 3);
    EXPECT_TRUE(ps->is_stopped());
    EXPECT_EQ(ps->particle_count(), 0);
}

TEST(Particles, SpeedCapAndOverLifeValues) {
    eng::World world;
    eng::ParticleSystem* ps = make(world);
    // The burst comes with the first frame, so values set after make() still shape it.
    ps->maxParticles = 10;
    ps->startSpeed = 4.0f;
    ps->speedVariation = 0.5f;
    ps->startSize = 2.0f;
    ps->sizeOverLifetime = eng::Curve::linear(0.0f, 1.0f, 1.0f, 0.0f);
    ps->startColor = {1, 1, 0, 1};
    ps->endColor = {1, 0, 0, 0};
    frames(world, 1);
    EXPECT_EQ(ps->particle_count(), 10) << "capped by maxParticles";
    for (const auto& p : ps->particles()) {
        // The variation only slows particles: 4 * (1 - 0.5) = 2 up to the full 4.
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, 2.0f - 1e-4f);
        EXPECT_LE(speed, 4.0f + 1e-4f);
    }
    // A quarter through life the curve gives 0.75, times the start size 2.
    EXPECT_FLOAT_EQ(ps->size_at(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(ps->color_at(0.5f).y, 0.5f);
    ps->startLifetime = 0.0f;
    // Drops the ten live particles, so the count below reflects only the new burst.
    ps->clear();
    ps->play();
    frames(world, 1);
    EXPECT_EQ(ps->particle_count(), 0) << "no particle without a lifetime";
}

}  // namespace
