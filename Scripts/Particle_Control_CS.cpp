#include "Scripts/Particle_Control_CS.h"

#include "engine/core/world.h"

void Particle_Control_CS::start() {
    if (thisLight)
        start_routine(Flash());
}

eng::Routine Particle_Control_CS::Flash() {
    if (eng::Light* light = thisLight.get())
        light->set_enabled(true);
    co_await eng::wait_seconds(0.08f);
    if (eng::Light* light = thisLight.get())
        light->set_enabled(false);
}

void Particle_Control_CS::update() {
    // Also while paused: the effect's particles run on the game clock and simply wait.
    eng::ParticleSystem* particles = thisParticleSystem.get();
    if (!particles || particles->is_stopped())
        world().destroy(&game_object());
}
