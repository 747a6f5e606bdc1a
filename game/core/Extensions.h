#pragma once
// Small helpers the game calls everywhere: random choices and points, number-to-text formats,
// and a few vector and hierarchy operations. Random draws come from the live world's generator,
// so a seeded run replays them.
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class Camera;

class Extensions {
public:
    // The live world's generator (a fixed fallback when no world exists).
    static Random& Rng();

    // ---- random choice ----
    // An element drawn uniformly; the type's empty value, without drawing, for an empty list.
    template <class T>
    static T GetRandomItem(const std::vector<T>& list) {
        if (list.empty()) return T{};
        return list[static_cast<size_t>(Rng().Range(0, static_cast<int>(list.size())))];
    }
    template <class T, size_t N>
    static T GetRandomItem(const std::array<T, N>& array) {
        if constexpr (N == 0)
            return T{};
        else
            return array[static_cast<size_t>(Rng().Range(0, static_cast<int>(N)))];
    }
    // The last element, or the type's empty value.
    template <class T>
    static T GetLast(const std::vector<T>& list) {
        return list.empty() ? T{} : list.back();
    }
    template <class T, class U>
    static bool IsA(const U* obj) {
        return dynamic_cast<const T*>(obj) != nullptr;
    }

    // ---- random points ----
    // A point on (or inside) the horizontal circle of `radius` around the point, at its height.
    // The angle is a whole number of degrees.
    static Vec3 GetRandomCoordinatesAroundPoint(const Vec3& originalPoint, float radius,
                                                bool pointOnRadiusLine);
    // The point moved by up to +-x along X and +-y along Y (x drawn first); Z kept.
    static Vec3 GetRandomPointInsideRectangle(const Vec3& originalPoint, float x, float y);

    // ---- number formats ----
    // 64-bit throughout; NaN reads "NaN" and infinities "Inf" / "-Inf" in every format.
    static std::string ToIntString(float value);  // fraction dropped: 99.9 -> "99", -2.7 -> "-2"
    static std::string ToX10String(float value);  // value*10, halves to even: 3.75 -> "38"
    static std::string ToUIntString(float value); // |truncated|, at least 1: 0.5 -> "1"
    static std::string ToUIntString(int value);
    static std::string ToDotString(float value); // shortest round-trip text, "." separator
    static std::string ToDotString(int value);
    static std::string ToShortTimeString(float timeValue); // largest unit only: "01h ", "05m ", "09s"
    static std::string ToShortTimeString(int timeValue);
    static std::string ToShortMoneyString(float value); // "999", "1.5K", "2M", "1.2M"
    static std::string ToShortMoneyString(int value);

    // ---- vectors ----
    static Vec2 ToVector2(const Vec3& point) { return {point.x, point.z}; }
    // The vector turned counter-clockwise by `angle` degrees.
    static Vec2 VectorDeviation(const Vec2& vector, float angle);
    static Vec2 VectorDeviation(const Vec2& vector, float cos, float sin);
    // value mapped from [iMin, iMax] onto [oMin, oMax], clamped; oMin when iMin == iMax.
    static float Remap(float iMin, float iMax, float oMin, float oMax, float value);
    // Bearing of the direction first - second in degrees, 0 when the points (nearly) coincide.
    static float CalculateAngle(const Vec2& firstPoint, const Vec2& secondPoint);
    static float CalculateAngle(const Vec2& secondPoint) { return CalculateAngle(Vec2(0), secondPoint); }
    // True when the point projects outside the screen of the camera (the main camera when null;
    // false without any camera). Depth is not tested.
    static bool IsOutOfScreen(const Vec3& point, Camera* cam = nullptr);

    // ---- hierarchy ----
    // Detaches and destroys every child, last first.
    static void ClearChildren(SceneObject& transform);
    // Sets the layer of the children (and of all descendants when recursive); the object itself
    // keeps its layer. An unknown layer name or a number outside 0..31 changes nothing.
    static void SetLayer(SceneObject& transform, std::string_view layerName, bool recursiveChangeChildren);
    static void SetLayer(SceneObject& transform, int layer, bool recursiveChangeChildren);
};

} // namespace strat
