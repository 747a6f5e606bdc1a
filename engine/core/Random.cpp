#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace strat {

namespace {
// PCG32 (XSH-RR); a fixed stream so the seed alone decides the sequence.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = (54ULL << 1) | 1;
constexpr float kTwoPi = 2.0f * math::kPi;
} // namespace

void Random::Seed(uint64_t seed) {
    state_ = 0;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    uint32_t rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

// 24 bits fill a float's mantissa exactly, so every grid point, 0 and 1 included, is equally likely.
float Random::Value() { return static_cast<float>(NextU32() >> 8) / 16777215.0f; }

float Random::Range(float a, float b) {
    float t = Value();
    // This form gives exactly a at t = 0 and exactly b at t = 1; the clamp absorbs rounding.
    float v = a * (1.0f - t) + b * t;
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    // Lemire's multiply-and-reject: unbiased for every span.
    uint64_t m = uint64_t(NextU32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = uint64_t(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(m >> 32));
}

// Fixed numbers of draws per call (no rejection loops) keep replays easy to follow.
Vec2 Random::InsideUnitCircle() {
    float angle = Value() * kTwoPi;
    float r = std::sqrt(Value());
    return {r * std::cos(angle), r * std::sin(angle)};
}

Vec3 Random::OnUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float angle = Value() * kTwoPi;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(angle), r * std::sin(angle), z};
}

Vec3 Random::InsideUnitSphere() {
    Vec3 dir = OnUnitSphere();
    return dir * std::cbrt(Value());
}

Quat Random::Rotation() {
    // Shoemake's uniform quaternion from three uniforms.
    float u1 = Value(), u2 = Value() * kTwoPi, u3 = Value() * kTwoPi;
    float s1 = std::sqrt(1.0f - u1), s2 = std::sqrt(u1);
    return glm::normalize(Quat(s2 * std::cos(u3), s1 * std::sin(u2), s1 * std::cos(u2), s2 * std::sin(u3)));
}

} // namespace strat
