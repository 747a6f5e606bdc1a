/*
 * Converts colours, builds and takes apart rotations, and steps or blends numbers, angles and
 * vectors. Several functions only prepare input for a shared worker: Slerp clamps t and
 * RotateTowards turns a step in degrees into t for the same interpolation, while the angle helpers
 * first reduce their input to a short signed difference. Zero axes, directions and quaternions are
 * caught before anything is divided by their length. The SmoothDamp pair carries state from call
 * to call, held in the caller's velocity.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace strat {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds to the nearest byte, so 0.5 gives 127.5 and then 128. A channel that FromHex made as n /
// 255 comes back as n, which keeps hex text stable through a round trip.
int ToByte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
} // namespace

Color Color::FromHex(std::string_view text, bool* ok) {
    if (ok) *ok = false;
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return {};
    float channels[4] = {1, 1, 1, 1};
    // Seven characters give three passes and nine give four; pass i reads the digits at 1 + 2i and
    // 2 + 2i. Without the fourth pass alpha keeps its initial 1.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return {};
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    if (ok) *ok = true;
    return {channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::ToHex() const {
    static const char* digits = "0123456789abcdef";
    std::string out = "#";
    auto put = [&](float v) {
        const int byte = ToByte(v);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    };
    put(r);
    put(g);
    put(b);
    // Alpha is tested after rounding, so 0.999 becomes 255 and is left out like an exact 1.
    if (ToByte(a) != 255) put(a);
    return out;
}

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

namespace {
// Wraps degrees into [0, 360); a tiny negative must not round up to 360 in float.
float Wrap360(double deg) {
    // fmod keeps the sign of its input: -90 stays -90 here and becomes 270 on the next line.
    double w = std::fmod(deg, 360.0);
    if (w < 0) w += 360.0;
    float f = static_cast<float>(w);
    return f >= 360.0f ? 0.0f : f;
}

// Spherical interpolation without clamping t, so a negative step turns away.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
    // The ends are returned as given, so a finished turn lands exactly on its target.
    if (t == 0) return a;
    if (t == 1) return b;
    float d = glm::dot(a, b);
    // q and -q are the same rotation. Flipping b when the dot product is negative picks the
    // shorter of the two arcs.
    if (d < 0) {
        b = -b;
        d = -d;
    }
    Quat r;
    if (d > 0.9995f) {
        // Nearly parallel: sin(theta) is too small to divide by; a normalised lerp is exact enough.
        r = Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    } else {
        float theta = std::acos(d);
        float s = std::sin(theta);
        float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
        r = Quat(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
    }
    return glm::normalize(r);
}
// The smallest turn taking +Z onto the unit vector f.
Quat ShortestArcFromZ(Vec3 f) {
    // Near this direction both 1 + f.z and the cross product vanish, leaving nothing to normalise,
    // so a fixed axis is chosen.
    if (f.z < -0.999999f) return Quat(0, 0, 1, 0); // straight back: half a turn about +Y
    Vec3 axis = glm::cross(Vec3{0, 0, 1}, f);
    // The cross product has length sin(angle) and 1 + f.z is 1 + cos(angle), which together are a
    // scaled half-angle quaternion. For f = +X this is (1, 0, 1, 0), normalised to a 90 degree
    // turn about +Y.
    return glm::normalize(Quat(1 + f.z, axis.x, axis.y, axis.z));
}
} // namespace

Quat Euler(Vec3 degrees) {
    Quat qx = glm::angleAxis(degrees.x * kDeg2Rad, Vec3{1, 0, 0});
    Quat qy = glm::angleAxis(degrees.y * kDeg2Rad, Vec3{0, 1, 0});
    Quat qz = glm::angleAxis(degrees.z * kDeg2Rad, Vec3{0, 0, 1});
    // ToEuler takes this exact product apart, so a change of order here must be made there as
    // well.
    return qy * qx * qz;
}

Vec3 ToEuler(const Quat& qIn) {
    // Rotation matrix entries m(row, col) of R = Ry * Rx * Rz, in double so that angles near the
    // pole keep their precision.
    double len = std::sqrt(double(qIn.w) * qIn.w + double(qIn.x) * qIn.x + double(qIn.y) * qIn.y +
                           double(qIn.z) * qIn.z);
    if (len == 0) return {0, 0, 0};
    double w = qIn.w / len, x = qIn.x / len, y = qIn.y / len, z = qIn.z / len;
    double m00 = 1 - 2 * (y * y + z * z);
    double m02 = 2 * (x * z + w * y);
    double m10 = 2 * (x * y + w * z);
    double m11 = 1 - 2 * (x * x + z * z);
    double m12 = 2 * (y * z - w * x);
    double m20 = 2 * (x * z - w * y);
    double m22 = 1 - 2 * (x * x + y * y);
    // Row 1 is (cos(x) sin(z), cos(x) cos(z), -sin(x)); column 2 is the forward vector
    // (cos(x) sin(y), -sin(x), cos(x) cos(y)).
    double sinX = std::clamp(-m12, -1.0, 1.0);
    constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;
    double ex = std::asin(sinX) * kRad2DegD, ey, ez;
    // The limit lies at a pitch of about 89.94 degrees. Below it cos(x) is positive, since asin
    // stays within +-90, and so cancels out of both atan2 calls.
    if (std::abs(sinX) < 0.9999995) {
        ey = std::atan2(m02, m22) * kRad2DegD;
        ez = std::atan2(m10, m11) * kRad2DegD;
    } else {
        // Gimbal lock: yaw and roll turn about the same axis; put it all in the yaw.
        ey = std::atan2(-m20, m00) * kRad2DegD;
        ez = 0;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Quat AngleAxis(float deg, Vec3 axis) {
    float len = glm::length(axis);
    // Written as a negated test so that a NaN length also gives the identity.
    if (!(len > 0)) return Quat(1, 0, 0, 0);
    return glm::angleAxis(deg * kDeg2Rad, axis / len);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    float flen = glm::length(forward);
    if (!(flen > 1e-12f)) return Quat(1, 0, 0, 0);
    Vec3 f = forward / flen;
    Vec3 r = glm::cross(up, f); // left-handed: up x forward points right
    float rlen = glm::length(r);
    // The cross product is this short when up is zero or nearly parallel to forward, and then
    // gives no usable right vector.
    if (!(rlen > 1e-6f)) return ShortestArcFromZ(f);
    r /= rlen;
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: where +X, +Y and +Z go
    return glm::normalize(glm::quat_cast(m));
}

Vec3 Rotate(const Quat& q, Vec3 v) { return q * v; }
Vec3 Forward(const Quat& q) { return q * Vec3{0, 0, 1}; }
Vec3 Right(const Quat& q) { return q * Vec3{1, 0, 0}; }
Vec3 Up(const Quat& q) { return q * Vec3{0, 1, 0}; }

Quat Slerp(const Quat& a, const Quat& b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float d = std::abs(glm::dot(from, to));
    // The absolute value makes q and -q count as equal. Turns under about 0.16 degrees count as
    // arrived, which also keeps a near-zero angle out of the division below.
    if (d > 0.999999f) return to;
    float angle = 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
    // A 90 degree turn with a step of 30 gives t = 1/3. There is no lower bound, so a negative
    // step gives a negative t and turns away.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

float QuatAngle(const Quat& a, const Quat& b) {
    float d = std::abs(glm::dot(a, b));
    if (d > 0.999999f) return 0;
    return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works for a falling range: a = 10, b = 0, v = 5 gives -5 / -10 = 0.5.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

// floor rather than truncation makes negative input wrap upwards: t = -90 with length 360 gives
// floor(-0.25) = -1 and so 270.
float Repeat(float t, float length) { return std::clamp(t - std::floor(t / length) * length, 0.0f, length); }

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    // Within the step the caller's own target value is returned, so going from 350 to 10 ends on
    // 10, not 370. A shorter step is not wrapped: a step of 5 gives 355.
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed) {
    // Without elapsed time the velocity is left untouched as well.
    if (!(dt > 0)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x); // ~exp(-x)
    // Limits how far away the spring believes its target to be, which bounds its speed. The
    // shifted goal stands in for the target until the real one is near enough.
    float maxChange = maxSpeed * smoothTime;
    float change = std::clamp(current - target, -maxChange, maxChange);
    float goal = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = goal + (change + temp) * decay;
    // Never pass the real target.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float sq = glm::dot(d, d);
    // The zero test stands apart from the range test because a negative distance skips the latter,
    // and a zero offset would then be divided by its own length.
    if (sq == 0 || (maxDistance >= 0 && sq <= maxDistance * maxDistance)) return target;
    return current + d / std::sqrt(sq) * maxDistance;
}

float Angle(Vec3 a, Vec3 b) {
    // The product of two squared lengths is formed in double, since it could overflow or underflow
    // in float for very long or short vectors.
    double n = std::sqrt(double(glm::dot(a, a)) * double(glm::dot(b, b)));
    if (n < 1e-15) return 0;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
    double c = std::clamp(double(glm::dot(a, b)) / n, -1.0, 1.0);
    return static_cast<float>(std::acos(c) * (180.0 / 3.14159265358979323846));
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    // A zero dot product counts as positive, so exactly opposite vectors give +180.
    float sign = glm::dot(axis, glm::cross(from, to)) < 0 ? -1.0f : 1.0f;
    return Angle(from, to) * sign;
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
    float sq = glm::dot(normal, normal);
    if (sq < 1e-30f) return v;
    // Dividing by the squared length makes up for the normal's scale: v = (1, 2, 0) with normal
    // (0, 2, 0) gives a factor of 4 / 4 and leaves (1, 0, 0).
    return v - normal * (glm::dot(v, normal) / sq);
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    float sq = glm::dot(v, v);
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt, float maxSpeed) {
    if (!(dt > 0)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Limits the length of the whole offset, not each component, so a speed limit does not bend
    // the direction of travel.
    Vec3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
    Vec3 goal = current - change;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vec3 out = goal + (change + temp) * decay;
    // Never pass the real target: stop on it once the step would cross it.
    if (glm::dot(target - current, out - target) > 0) {
        out = target;
        velocity = Vec3{0};
    }
    return out;
}

} // namespace math
} // namespace strat
