#pragma once
// Vector types and the host's geometric conventions.
// World frame: Y up, +Z forward, +X right (left-handed). A positive turn about +Y turns +Z
// towards +X. Angles are in degrees everywhere in this API.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <limits>
#include <string>
#include <string_view>

namespace strat {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat; // constructor order is (w, x, y, z)
using Mat4 = glm::mat4;

// RGBA, each channel nominally in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    // "#rrggbb" or "#rrggbbaa" (hex digits of either case). On failure returns white and sets
    // *ok to false; ok may be null.
    static Color FromHex(std::string_view text, bool* ok = nullptr);
    // "#rrggbb" when alpha is 1, else "#rrggbbaa"; channels clamped to 0..1.
    std::string ToHex() const;
    // Channel-wise, t clamped to 0..1.
    static Color Lerp(const Color& a, const Color& b, float t);
    Vec4 ToVec4() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

namespace math {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// ---- rotations ----
// Rotation by Euler angles (degrees) applied Z, then X, then Y: q = qY * qX * qZ.
// Positive X pitches +Z down towards -Y; positive Y yaws +Z towards +X.
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
// The Euler angles of q, each in [0, 360); Euler(ToEuler(q)) is q (up to sign). At a pitch of
// +-90 degrees the roll is folded into the yaw and Z comes back 0.
Vec3 ToEuler(const Quat& q);
// Rotation of deg degrees about axis (need not be normalised); identity for a zero axis.
Quat AngleAxis(float deg, Vec3 axis);
// Rotation whose +Z is forward and whose +Y is as close to up as possible. Identity for a zero
// forward; when forward is parallel to up, the shortest turn from +Z onto forward.
Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});
Vec3 Rotate(const Quat& q, Vec3 v);
Vec3 Forward(const Quat& q); // q applied to +Z
Vec3 Right(const Quat& q);   // q applied to +X
Vec3 Up(const Quat& q);      // q applied to +Y
// Shortest-path spherical interpolation, t clamped to 0..1; the result is normalised.
Quat Slerp(const Quat& a, const Quat& b, float t);
// Turns from towards to by at most maxDegrees, landing exactly on to when within the step.
// A negative step turns away.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Angle in degrees (0..180) of the turn from a to b; q and -q count as the same rotation.
float QuatAngle(const Quat& a, const Quat& b);

// ---- scalars ----
float Clamp01(float v);
float Lerp(float a, float b, float t); // t clamped to 0..1
float LerpUnclamped(float a, float b, float t);
// Where v lies between a and b, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float v);
// t wrapped into [0, length).
float Repeat(float t, float length);
// Moves current towards target by at most maxDelta, landing exactly on target when within it.
float MoveTowards(float current, float target, float maxDelta);
// Shortest signed difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// MoveTowards for angles in degrees: goes the short way round and lands exactly on target.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Lerp for angles in degrees, the short way round; the result is not wrapped into [0, 360).
float LerpAngle(float a, float b, float t);
// Critically damped spring towards target: reaches it in about smoothTime seconds and never
// overshoots. velocity (units per second) is carried between calls by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed = kInfinity);

// ---- vectors ----
Vec2 Lerp(Vec2 a, Vec2 b, float t); // t clamped to 0..1
Vec3 Lerp(Vec3 a, Vec3 b, float t); // t clamped to 0..1
// Moves current towards target by at most maxDistance, landing exactly on target when within it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
// Unsigned angle between two directions in degrees (0..180); 0 when either is (nearly) zero.
float Angle(Vec3 a, Vec3 b);
// Angle(from, to) signed by the turn about axis: Z to X about +Y is +90.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// v without its component along normal (need not be normalised); v for a zero normal.
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
// v shortened to at most maxLength.
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed = kInfinity);

} // namespace math
} // namespace strat
