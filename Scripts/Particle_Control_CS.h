#pragma once
// On one-shot effects (break-ups, crashes): flashes an optional light for a moment and
// removes the effect once its particles have finished.

#include "engine/core/component.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"

class Particle_Control_CS : public eng::Component {
public:
    eng::Routine Flash();

    void start() override;
    void update() override;

    template <class D>
    static void describe(D& d) {
        d.field("thisParticleSystem", &Particle_Control_CS::thisParticleSystem);
        d.field("thisLight", &Particle_Control_CS::thisLight);
    }

private:
    eng::Ref<eng::ParticleSystem> thisParticleSystem;
    eng::Ref<eng::Light> thisLight;
};
