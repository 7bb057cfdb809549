#pragma once
// A particle system: bursts and a steady rate of particles flying out from its object, each
// living a set time, with size and colour over its life. Simulated on the CPU in game (scaled)
// time in every run, with or without a renderer; the renderer only draws what is here. In a
// world that is never drawn (RenderSettings::drawn off) the particles keep their count and
// ages, so the system stops at the same frame, but stay where they were made.

#include <cstdint>
#include <vector>

#include "engine/core/curve.h"
#include "engine/render/components.h"

namespace eng {

class ParticleSystem : public Drawable<ParticleSystem> {
public:
    struct Particle {
        Vec3 position{0.0f};
        Vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };

    float duration = 1.0f;  // seconds of emission per cycle
    bool looping = false;   // start a new cycle (and burst) when one ends
    bool playOnAwake = true;
    int burstCount = 30;          // particles emitted at the start of each cycle
    float rateOverTime = 0.0f;    // particles per second while emitting
    float startLifetime = 1.0f;   // seconds
    float startSpeed = 5.0f;      // units per second, in a random direction
    float speedVariation = 0.0f;  // 0..1: speeds spread down to (1 - variation) x startSpeed
    float startSize = 0.5f;       // diameter in units
    Curve sizeOverLifetime;       // factor on startSize over life 0..1; empty keeps 1
    Vec4 startColor{1.0f};
    Vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float shapeRadius = 0.0f;  // particles start within this radius of the object
    float gravity = 0.0f;      // downward (-Y) acceleration, units per second squared
    float drag = 0.0f;         // fraction of speed lost per second
    bool additive = true;      // glowing (added) or blended particles
    int maxParticles = 1000;

    void play();
    // Emission ends; live particles finish their lives.
    void stop();
    // Emission ends and every particle goes.
    void clear();
    void emit(int count);

    bool is_emitting() const { return emitting_; }
    // Emission is over and no particle is alive.
    bool is_stopped() const { return !emitting_ && particles_.empty(); }
    int particle_count() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float size_at(float life) const;
    Vec4 color_at(float life) const;

    ~ParticleSystem() override;
    void awake() override;
    void update() override;

    template <class D>
    static void describe(D& d) {
        d.field("duration", &ParticleSystem::duration);
        d.field("looping", &ParticleSystem::looping);
        d.field("playOnAwake", &ParticleSystem::playOnAwake);
        d.field("burstCount", &ParticleSystem::burstCount);
        d.field("rateOverTime", &ParticleSystem::rateOverTime);
        d.field("startLifetime", &ParticleSystem::startLifetime);
        d.field("startSpeed", &ParticleSystem::startSpeed);
        d.field("speedVariation", &ParticleSystem::speedVariation);
        d.field("startSize", &ParticleSystem::startSize);
        d.field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
        d.field("startColor", &ParticleSystem::startColor);
        d.field("endColor", &ParticleSystem::endColor);
        d.field("shapeRadius", &ParticleSystem::shapeRadius);
        d.field("gravity", &ParticleSystem::gravity);
        d.field("drag", &ParticleSystem::drag);
        d.field("additive", &ParticleSystem::additive);
        d.field("maxParticles", &ParticleSystem::maxParticles);
        d.op("play", &ParticleSystem::play);
        d.op("stop", &ParticleSystem::stop);
        d.op("clear", &ParticleSystem::clear);
    }

private:
    void make_room();
    float next_random();  // uniform in [0, 1)
    void step(float dt, bool drawn);

    std::vector<Particle> particles_;
    bool emitting_ = false;
    bool burstPending_ = false;
    float cycleTime_ = 0.0f;
    float rateCarry_ = 0.0f;
    uint32_t randomState_ = 0;
};

}  // namespace eng
