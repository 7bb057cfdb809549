#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/kept_buffers.h"
#include "engine/core/world.h"
#include "engine/render/render_settings.h"

namespace eng {
namespace {
constexpr int kParticleHardLimit = 100000;
// How many systems of the world have drawn their first particle: each one's stream starts
// from its number. A part of the world, so a stage played again numbers its systems again.
struct ParticleStreams {
    uint32_t made = 0;
};
}  // namespace

float ParticleSystem::next_random() {
    // xorshift32: a private stream, so effects never disturb the game's own random draws.
    if (randomState_ == 0)
        randomState_ = 0x9E3779B9u * (++world().part<ParticleStreams>().made) | 1u;
    randomState_ ^= randomState_ << 13;
    randomState_ ^= randomState_ >> 17;
    randomState_ ^= randomState_ << 5;
    return static_cast<float>(randomState_ >> 8) * (1.0f / 16777216.0f);
}

// The buffer goes back for the next effect of its size.
ParticleSystem::~ParticleSystem() {
    if (attached())
        world().kept_buffers<std::vector<Particle>>().give_back(particles_);
}

void ParticleSystem::awake() {
    if (playOnAwake)
        play();
}

// Room for the most the system may hold, taken once: it then never grows while it runs. Taken
// when it starts playing, in the frame that made or started it, not at a later burst.
void ParticleSystem::make_room() {
    const size_t most = static_cast<size_t>(std::clamp(maxParticles, 0, kParticleHardLimit));
    world().kept_buffers<std::vector<Particle>>().make_room(particles_, most);
}

void ParticleSystem::play() {
    make_room();
    emitting_ = true;
    burstPending_ = true;
    cycleTime_ = 0.0f;
    rateCarry_ = 0.0f;
}

void ParticleSystem::stop() {
    emitting_ = false;
    burstPending_ = false;
}

void ParticleSystem::clear() {
    stop();
    particles_.clear();
}

void ParticleSystem::emit(int count) {
    const int limit = std::clamp(maxParticles, 0, kParticleHardLimit);
    count = std::min(count, limit - particle_count());
    if (count <= 0 || !(startLifetime > 0.0f))
        return;
    const Vec3 origin = game_object().position();
    if (!is_finite(origin))
        return;
    make_room();
    if (!world_is_drawn(world())) {
        // Only the count and the ages matter when nothing is drawn: no direction is drawn.
        particles_.insert(particles_.end(), static_cast<size_t>(count),
                          {origin, Vec3(0.0f), 0.0f, startLifetime});
        return;
    }
    for (int i = 0; i < count; ++i) {
        // A uniform direction on the sphere.
        const float z = 2.0f * next_random() - 1.0f;
        const float a = 2.0f * kPi * next_random();
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const Vec3 dir{r * std::cos(a), r * std::sin(a), z};
        const float variation = std::clamp(speedVariation, 0.0f, 1.0f);
        const float speed = startSpeed * (1.0f - variation * next_random());
        const float along = shapeRadius > 0.0f ? shapeRadius * std::cbrt(next_random()) : 0.0f;
        particles_.push_back({origin + dir * along, dir * speed, 0.0f, startLifetime});
    }
}

void ParticleSystem::update() {
    const float dt = world().time().delta();
    if (dt > 0.0f)
        step(dt, world_is_drawn(world()));
}

void ParticleSystem::step(float dt, bool drawn) {
    const float keep = std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (drawn) {
            p.velocity.y -= gravity * dt;
            p.velocity *= keep;
            p.position += p.velocity * dt;
        }
        ++i;
    }
    if (!emitting_)
        return;
    if (burstPending_) {
        burstPending_ = false;
        emit(burstCount);
    }
    if (rateOverTime > 0.0f) {
        rateCarry_ += rateOverTime * dt;
        const float whole = std::floor(rateCarry_);
        rateCarry_ -= whole;
        emit(static_cast<int>(std::min(whole, static_cast<float>(kParticleHardLimit))));
    }
    cycleTime_ += dt;
    if (cycleTime_ >= duration) {
        if (looping) {
            // One new cycle per frame at most, whatever the duration.
            cycleTime_ = duration > 0.0f ? std::fmod(cycleTime_, duration) : 0.0f;
            burstPending_ = true;
        } else {
            emitting_ = false;
        }
    }
}

float ParticleSystem::size_at(float life) const {
    life = std::clamp(life, 0.0f, 1.0f);
    return startSize * (sizeOverLifetime.empty() ? 1.0f : sizeOverLifetime.evaluate(life));
}

Vec4 ParticleSystem::color_at(float life) const {
    return glm::mix(startColor, endColor, std::clamp(life, 0.0f, 1.0f));
}

}  // namespace eng
