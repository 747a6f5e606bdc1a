/*
 * Spawns and moves particles in a pool whose first alive_ entries are live. Play and Stop set the
 * emission state, and RenderSystem's update calls Simulate, which ages and moves live particles
 * before it adds new ones. The render system reads the same pool to build quads, and it lists an
 * effect only between OnEnabled and OnDisabled.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/ComponentType.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

namespace strat {

void ParticleEffect::OnStart() {
    if (PlayOnStart) Play();
}

void ParticleEffect::OnEnabled() {
    world().System<RenderSystem>().Add(this);
    // Before the first start OnStart does the playing; doing it in both places would queue the
    // burst twice, since Play adds to pendingBurst_.
    if (started() && PlayOnStart) Play(); // re-enabled (a pooled copy coming back)
}

void ParticleEffect::OnDisabled() {
    Stop(true);
    world().System<RenderSystem>().Remove(this);
}

void ParticleEffect::Play() {
    emitting_ = true;
    emitClock_ = 0;
    emitCarry_ = 0;
    pendingBurst_ += std::max(0, Burst);
}

void ParticleEffect::Stop(bool clear) {
    emitting_ = false;
    pendingBurst_ = 0;
    if (clear) alive_ = 0;
}

void ParticleEffect::Emit(int count) { Spawn(count); }

float ParticleEffect::Random01() {
    // Zero marks an unseeded generator; the shifts and xors below could never leave zero.
    if (rng_ == 0) rng_ = instanceId() * 0x9e3779b97f4a7c15ull + 1;
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    return float(rng_ >> 40) / float(1 << 24);
}

void ParticleEffect::Spawn(int count) {
    if (count <= 0) return;
    const size_t cap = size_t(std::clamp(MaxParticles, 0, kMaxParticles));
    if (particles_.size() < cap) particles_.resize(cap); // once per effect, not per frame
    const Vec3 origin = object().position();
    Vec3 dir = object().TransformDirection(Direction);
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : Vec3(0, 1, 0);
    // A basis around the cone's axis.
    const Vec3 helper = std::abs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    const Vec3 u = glm::normalize(glm::cross(helper, dir)), v = glm::cross(dir, u);
    const float cosMax = std::cos(std::clamp(Spread, 0.0f, 180.0f) * math::kDeg2Rad);
    for (int k = 0; k < count && size_t(alive_) < std::min(cap, particles_.size()); ++k) {
        // A uniform cosine spreads directions evenly over the cone's cap: Spread 60 gives cosMax
        // 0.5, so a draw of 0.5 gives 0.75, about 41 degrees.
        const float cosT = 1 - Random01() * (1 - cosMax);
        const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
        const float phi = 2 * math::kPi * Random01();
        const Vec3 d = dir * cosT + (u * std::cos(phi) + v * std::sin(phi)) * sinT;
        Particle& p = particles_[size_t(alive_++)];
        p.position = origin;
        p.velocity = d * Speed;
        p.age = 0;
        p.life = std::max(1e-3f, Lifetime * (0.85f + 0.15f * Random01()));
    }
}

void ParticleEffect::Simulate(float dt) {
    if (dt <= 0) return;
    const float g = Gravity * 9.81f * dt;
    for (int i = 0; i < alive_;) {
        Particle& p = particles_[size_t(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // The last live particle fills the gap; i stays put so that one is stepped too.
            p = particles_[size_t(--alive_)];
            continue;
        }
        p.velocity.y -= g;
        p.position += p.velocity * dt;
        ++i;
    }
    if (pendingBurst_ > 0) {
        Spawn(pendingBurst_);
        pendingBurst_ = 0;
    }
    if (emitting_) {
        emitClock_ += dt;
        // Rate 10 at dt 0.016 owes 0.16 a step, so the seventh step reaches 1.12, spawns one and
        // keeps 0.12.
        emitCarry_ += std::max(0.0f, Rate) * dt;
        const int n = int(emitCarry_);
        emitCarry_ -= float(n);
        Spawn(n);
        if (!Loop && emitClock_ >= Duration) emitting_ = false;
    }
}

STRAT_REGISTER_COMPONENT(ParticleEffect)

} // namespace strat
