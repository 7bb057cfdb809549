// A world that is never drawn (the executable's headless run) leaves out the effects' work that
// only a picture needs, and plays the same game: effects end and go at the same frames, and the
// state at the end is the same, object for object.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/input/script.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/runtime/dump.h"
#include "tests/support/headless_engine.h"

namespace {

struct Played {
    eng::Json dump;
    std::vector<int> particles;  // live particles of every system, frame by frame
    size_t trailPoints = 0;      // trail points seen over the run
    bool particlesMoved = false;
};

// Blue Marble with twenty launches for half a minute: craft crash and break up, so explosions,
// sparks and burning wrecks come and go.
Played play(bool drawn) {
    test::HeadlessEngine headless(11);
    headless.engine().render_settings().drawn = drawn;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    std::ifstream file(test::content_root() + "/scripts/launch_twenty.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    eng::InputScript input;
    std::string error;
    EXPECT_TRUE(input.parse(text, "launch_twenty", error)) << error;
    Played out;
    for (long frame = 0; frame < 1800; ++frame) {
        world.input().begin_frame();
        input.apply(frame, world);
        headless.engine().frame(1.0f / 60.0f);
        int live = 0;
        for (const eng::ParticleSystem* ps : world.find_components<eng::ParticleSystem>()) {
            live += ps->particle_count();
            for (const eng::ParticleSystem::Particle& p : ps->particles())
                out.particlesMoved |= p.velocity != eng::Vec3(0.0f);
        }
        out.particles.push_back(live);
        for (const eng::TrailRenderer* t : world.find_components<eng::TrailRenderer>())
            out.trailPoints += t->points().size();
    }
    out.dump = eng::make_dump(world);
    return out;
}

TEST(UndrawnWorld, PlaysTheSameGameWithoutTheEffectsPictureWork) {
    const Played drawn = play(true);
    const Played undrawn = play(false);
    ASSERT_GT(*std::max_element(drawn.particles.begin(), drawn.particles.end()), 0)
        << "no effect played: the run shows nothing";
    EXPECT_GT(drawn.trailPoints, 0u);
    EXPECT_TRUE(drawn.particlesMoved);

    EXPECT_EQ(undrawn.trailPoints, 0u) << "trails record no points";
    EXPECT_FALSE(undrawn.particlesMoved) << "particles are counted, not moved";
    ASSERT_EQ(drawn.particles.size(), undrawn.particles.size());
    for (size_t f = 0; f < drawn.particles.size(); ++f)
        ASSERT_EQ(drawn.particles[f], undrawn.particles[f]) << "live particles part at frame " << f;
    EXPECT_EQ(drawn.dump, undrawn.dump);
}

}  // namespace
