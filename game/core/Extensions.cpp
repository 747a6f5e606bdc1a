/*
 * Implements the shared static helpers. The float-to-text formats turn NaN and infinity into words
 * first, and those that need an integer truncate through file-local helpers that saturate, so a
 * huge value never reaches an undefined cast. The random points draw from Rng, which makes the
 * number and order of draws part of what a seeded run replays. The last few helpers work on
 * cameras and live scene objects.
 */
#include "game/core/Extensions.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace strat {

Random& Extensions::Rng() {
    if (World* w = World::Current()) return w->random();
    // One generator shared by all calls made without a world; it starts from seed 1 and keeps
    // advancing from call to call.
    static Random fallback(1);
    return fallback;
}

Vec3 Extensions::GetRandomCoordinatesAroundPoint(const Vec3& originalPoint, float radius,
                                                 bool pointOnRadiusLine) {
    // The angle is drawn before the radius, and a point on the line takes one draw instead of two,
    // so changing the flag shifts every later draw of a seeded run. An angle of 90 with radius 2
    // moves the point by 2 along Z and by almost nothing along X.
    const int a = Rng().Range(0, 360);
    const float r = pointOnRadiusLine ? radius : Rng().Range(0.0f, radius);
    const float rad = static_cast<float>(a) * 0.017453292f;
    return {originalPoint.x + std::cos(rad) * r, originalPoint.y, originalPoint.z + std::sin(rad) * r};
}

Vec3 Extensions::GetRandomPointInsideRectangle(const Vec3& originalPoint, float x, float y) {
    const float dx = Rng().Range(-x, x);
    const float dy = Rng().Range(-y, y);
    return {originalPoint.x + dx, originalPoint.y + dy, originalPoint.z};
}

namespace {
// Texts for values no number format can show.
constexpr const char* kNaNText = "NaN";
constexpr const char* kInfText = "Inf";
constexpr const char* kNegInfText = "-Inf";
// Only for NaN or infinity: a finite number would come out as "Inf" or "-Inf" too.
const char* NonFiniteText(double v) { return std::isnan(v) ? kNaNText : v > 0 ? kInfText : kNegInfText; }

// Float to a 64-bit integer the way a cast does, saturating instead of undefined behaviour.
// Only called with finite values.
int64_t TruncToInt64(double v) {
    // Both bounds are exact as doubles, while 2^63 - 1 is not and would round up to 2^63. Hence
    // the >= test against hi, which stops the first value the cast cannot hold.
    constexpr double lo = -9223372036854775808.0, hi = 9223372036854775808.0; // -2^63, 2^63
    if (v <= lo) return std::numeric_limits<int64_t>::min();
    if (v >= hi) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(v);
}

// |v| with the fraction dropped, at least 1.
uint64_t MagnitudeAtLeastOne(double v) {
    const double m = std::trunc(std::fabs(v));
    if (m >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max(); // 2^64
    const uint64_t u = static_cast<uint64_t>(m);
    return u < 1 ? 1 : u;
}

// At least two digits, the sign in front: 5 -> "05", -4 -> "-04".
std::string TwoDigits(int64_t v) {
    // Negated as unsigned because the lowest int64_t has no positive counterpart; its magnitude
    // 2^63 still fits in uint64_t.
    const uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return fmt::format("{}{:02}", v < 0 ? "-" : "", m);
}

// Shows the largest unit and drops the rest: 3725 gives "01h ", 125 gives "02m ", 45 gives "45s".
// The hour and minute forms end in a space, the seconds form does not.
std::string ShortTime(int64_t s) {
    if (s >= 3600) return TwoDigits(s / 3600) + "h ";
    if (s / 60 >= 1) return TwoDigits(s / 60) + "m ";
    return TwoDigits(s % 60) + "s";
}

// 1250 falls in group 1, becomes 1.25, rounds to 1.3 and reads "1.3K"; 2000000 reads "2M" because
// a whole result drops its decimal. Past billions the number just grows: 12 trillion is "12000B".
std::string ShortMoney(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    static const char* const suffixes[] = {"", "K", "M", "B"};
    const double m = std::fabs(value);
    // The group of three digits, floor(floor(log10 m) / 3), by comparison so exact powers of ten
    // cannot fall a group short. Beyond billions the last suffix stays.
    const int g = m >= 1e9 ? 3 : m >= 1e6 ? 2 : m >= 1e3 ? 1 : 0;
    double q = value / std::pow(10.0, 3 * g);
    q = std::round(q * 10.0) / 10.0; // at most one decimal, halves away from zero
    // -0.04 rounds to negative zero, which compares equal to 0 and is replaced here by plain 0.
    if (q == 0) q = 0;               // no "-0"
    const std::string text = q == std::trunc(q) ? fmt::format("{:.0f}", q) : fmt::format("{:.1f}", q);
    return fmt::format("{0}{1}", text, suffixes[g]);
}
} // namespace

std::string Extensions::ToIntString(float value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    return std::to_string(TruncToInt64(value));
}

std::string Extensions::ToX10String(float value) {
    const float x10 = value * 10.0f; // in single precision, as the stats window shows it
    // Tested after the multiplication, since a finite input can overflow there: 1e38 times 10 is
    // beyond float range and reads "Inf".
    if (!std::isfinite(x10)) return NonFiniteText(x10);
    return std::to_string(TruncToInt64(std::nearbyint(static_cast<double>(x10))));
}

std::string Extensions::ToUIntString(float value) {
    if (!std::isfinite(value)) return std::isnan(value) ? kNaNText : kInfText; // the sign is dropped
    return std::to_string(MagnitudeAtLeastOne(value));
}

// Every int is exact as a double, so even the lowest one gives its true magnitude, 2147483648.
std::string Extensions::ToUIntString(int value) { return std::to_string(MagnitudeAtLeastOne(value)); }

std::string Extensions::ToDotString(float value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    std::string s = fmt::format("{}", value);
    for (char& c : s)
        if (c == ',') c = '.';
    return s;
}

std::string Extensions::ToDotString(int value) { return std::to_string(value); }

std::string Extensions::ToShortTimeString(float timeValue) {
    if (!std::isfinite(timeValue)) return NonFiniteText(timeValue);
    const int64_t s = TruncToInt64(timeValue);
    // One second is added after truncation, so 8.3 shows "09s", 0 shows "01s" and 59.5 already
    // shows "01m ". The largest value is left alone because adding to it would overflow.
    return ShortTime(s == std::numeric_limits<int64_t>::max() ? s : s + 1);
}

// Widened to 64 bits before the addition, so the largest int does not overflow.
std::string Extensions::ToShortTimeString(int timeValue) { return ShortTime(int64_t{timeValue} + 1); }

std::string Extensions::ToShortMoneyString(float value) { return ShortMoney(value); }

std::string Extensions::ToShortMoneyString(int value) { return ShortMoney(value); }

Vec2 Extensions::VectorDeviation(const Vec2& vector, float angle) {
    const double rad = static_cast<double>(angle) * (3.14159265358979323846 / 180.0);
    return VectorDeviation(vector, static_cast<float>(std::cos(rad)), static_cast<float>(std::sin(rad)));
}

// Takes a ready cosine and sine, so a caller turning many vectors by one angle computes them once.
// Both must belong to the same angle, or the length changes too. (1, 0) with cos 0 and sin 1
// becomes (0, 1).
Vec2 Extensions::VectorDeviation(const Vec2& v, float cos, float sin) {
    return {v.x * cos - v.y * sin, v.y * cos + v.x * sin};
}

float Extensions::Remap(float iMin, float iMax, float oMin, float oMax, float value) {
    float t = 0;
    // Equal input bounds skip the division by zero and leave t at 0. Reversed ranges work as well:
    // 2.5 in [10, 0] gives -7.5 / -10 = 0.75.
    if (iMin != iMax) t = math::Clamp01((value - iMin) / (iMax - iMin));
    return oMin + (oMax - oMin) * t;
}

float Extensions::CalculateAngle(const Vec2& firstPoint, const Vec2& secondPoint) {
    const Vec2 d = firstPoint - secondPoint;
    const float sq = d.x * d.x + d.y * d.y;
    if (sq < 1e-10f) return 0;
    // alpha is the angle between d and +Y. The clamp is needed because rounding can push the ratio
    // just past 1, where acos returns NaN.
    const float alpha = std::acos(std::clamp(d.y / std::sqrt(sq), -1.0f, 1.0f)) * math::kRad2Deg;
    // The side of d.x picks the half turn: d = (1, 0) gives 90, (0, 1) gives 180, (-1, 0) gives
    // 270, and (0, -1) gives about 360 rather than 0.
    return d.x > 0 ? 180.0f - alpha : 180.0f + alpha;
}

bool Extensions::IsOutOfScreen(const Vec3& point, Camera* cam) {
    if (!cam) cam = Camera::Main();
    if (!cam) return false;
    const Vec3 s = cam->WorldToScreen(point);
    // Points exactly on an edge count as on screen.
    return s.x < 0 || s.x > float(cam->pixelWidth()) || s.y < 0 || s.y > float(cam->pixelHeight());
}

void Extensions::ClearChildren(SceneObject& transform) {
    while (!transform.children().empty()) {
        SceneObject* child = transform.children().back();
        // Detaching is what shortens the list and ends the loop; a child merely queued for
        // destruction could stay in it.
        child->SetParent(nullptr);
        transform.world().Destroy(child);
    }
}

void Extensions::SetLayer(SceneObject& transform, std::string_view layerName, bool recursiveChangeChildren) {
    SetLayer(transform, transform.world().LayerNamed(layerName), recursiveChangeChildren);
}

void Extensions::SetLayer(SceneObject& transform, int layer, bool recursiveChangeChildren) {
    if (layer < 0 || layer > 31) return;
    for (SceneObject* child : transform.children()) {
        child->SetLayer(layer);
        if (recursiveChangeChildren) SetLayer(*child, layer, true);
    }
}

} // namespace strat
