// Particle emission and fading, on game time, without a window.
#include "engine/render/ParticleEffect.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

class ParticleEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx = world.CreateObject("Smoke")->AddComponent<ParticleEffect>();
        fx->Rate = 20;
        fx->Lifetime = 1;
    }
    void Seconds(float s) {
        for (int i = 0; i < int(s * 60 + 0.5f); ++i) world.Step(1.0f / 60);
    }
    World world;
    ParticleEffect* fx = nullptr;
};

TEST_F(ParticleEffectTest, EmitsAtItsRateAndStopLetsLiveParticlesFadeOut) {
    Seconds(0.5f);
    EXPECT_TRUE(fx->isEmitting());
    EXPECT_NEAR(fx->particleCount(), 10, 1);
    Seconds(1);
    EXPECT_NEAR(fx->particleCount(), 19, 2); // lives of 0.85..1 s at 20 per second

    fx->Stop();
    EXPECT_FALSE(fx->isEmitting());
    EXPECT_TRUE(fx->isPlaying());
    const int before = fx->particleCount();
    Seconds(0.5f);
    EXPECT_GT(fx->particleCount(), 0);
    EXPECT_LT(fx->particleCount(), before);
    Seconds(0.6f);
    EXPECT_EQ(fx->particleCount(), 0);
    EXPECT_FALSE(fx->isPlaying());

    // A frozen clock (time scale 0) freezes the particles too.
    fx->Play();
    Seconds(0.5f);
    world.SetTimeScale(0);
    const int frozen = fx->particleCount();
    Seconds(2);
    EXPECT_EQ(fx->particleCount(), frozen);
}

TEST_F(ParticleEffectTest, BurstsOneShotsAndTheCap) {
    fx->PlayOnStart = false;
    fx->Rate = 0;
    Seconds(0.2f);
    EXPECT_EQ(fx->particleCount(), 0);
    fx->Emit(7);
    EXPECT_EQ(fx->particleCount(), 7);

    fx->Burst = 5;
    fx->Loop = false;
    fx->Duration = 0.3f;
    fx->Play();
    Seconds(0.1f);
    EXPECT_EQ(fx->particleCount(), 12);
    Seconds(0.3f);
    EXPECT_FALSE(fx->isEmitting()); // a one-shot ends after its duration

    fx->MaxParticles = 20;
    fx->Emit(100);
    EXPECT_EQ(fx->particleCount(), 20);
    fx->object().SetActive(false); // switched off: nothing left over when it comes back
    EXPECT_EQ(fx->particleCount(), 0);
}

TEST_F(ParticleEffectTest, ParticlesLeaveAlongTheObjectsDirectionAndFall) {
    fx->object().SetRotation(math::Euler(90, 0, 0)); // local up now points along world +Z
    fx->Spread = 0;
    fx->Speed = 4;
    fx->Gravity = 1;
    Seconds(0.5f);
    ASSERT_GT(fx->particleCount(), 0);
    float farthest = 0;
    for (int i = 0; i < fx->particleCount(); ++i) {
        const auto& p = fx->particles()[size_t(i)];
        EXPECT_GE(p.position.z, 0);
        EXPECT_NEAR(p.velocity.z, 4, 1e-3f);
        EXPECT_LE(p.velocity.y, 1e-5f);
        EXPECT_NEAR(p.velocity.y, -9.81f * p.age, 1e-3f);
        farthest = std::max(farthest, p.position.z);
    }
    EXPECT_GT(farthest, 1.5f); // the oldest has flown about 2 units
}

} // namespace
} // namespace strat
