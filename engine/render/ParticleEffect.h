#pragma once
// Simple CPU particles: camera-facing quads emitted from the object along a cone, living in world
// space, fading and growing over their life. Stop() ends emission while live particles fade out.
// Simulated on game time, with or without a window; its own random source keeps gameplay's
// sequence untouched.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace strat {

class ParticleEffect final : public Component {
public:
    bool PlayOnStart = true;
    bool Loop = true;
    float Duration = 1;      // seconds of emission per play when !Loop
    float Rate = 10;         // particles per second while emitting
    int Burst = 0;           // particles emitted at once when play starts
    float Lifetime = 1;      // seconds
    float Speed = 2;         // units per second at birth
    float Spread = 25;       // cone half-angle in degrees around Direction
    Vec3 Direction{0, 1, 0}; // local to the object
    float Size = 0.3f;       // world units at birth
    float EndSize = 0.3f;    // at death
    strat::Color Color{1, 1, 1, 1};
    strat::Color EndColor{1, 1, 1, 0}; // the colour at death; alpha 0 fades out
    float Gravity = 0;                 // multiple of 9.81 units/s^2 downwards
    int MaxParticles = 200;            // content may ask for 0..kMaxParticles
    static constexpr int kMaxParticles = 10000;
    std::string Texture = "soft";
    bool Additive = false;

    void Reflect(Reflector& r) override {
        r("PlayOnStart", PlayOnStart)("Loop", Loop)("Duration", Duration)("Rate", Rate)("Burst", Burst);
        r("Lifetime", Lifetime)("Speed", Speed)("Spread", Spread)("Direction", Direction)("Size", Size);
        r("EndSize", EndSize)("Color", Color)("EndColor", EndColor)("Gravity", Gravity);
        r("MaxParticles", MaxParticles, {0, kMaxParticles})("Texture", Texture)("Additive", Additive);
    }

    // Starts emitting (again); the burst goes out on the next step.
    void Play();
    // Stops emitting; live particles finish their life unless clear is set.
    void Stop(bool clear = false);
    // Emits count particles at once, playing or not.
    void Emit(int count);
    bool isEmitting() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || alive_ > 0; }
    int particleCount() const { return alive_; }

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float life;
    };
    const std::vector<Particle>& particles() const { return particles_; } // first particleCount() live
    void Simulate(float dt);

    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    void Spawn(int count);
    float Random01();
    std::vector<Particle> particles_;
    int alive_ = 0;
    bool emitting_ = false;
    float emitClock_ = 0; // seconds since play
    float emitCarry_ = 0; // fractional particles owed
    int pendingBurst_ = 0;
    uint64_t rng_ = 0;
    int listIndex_ = -1;
};

} // namespace strat
