/*
 * A plain x, y, z value that converts to and from Vec3 and is reflected under those three names.
 */
#pragma once
// Three floats that save as a plain record ({"x":..,"y":..,"z":..}).
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace strat {

struct VectorFloat3 {
    float x = 0, y = 0, z = 0;

    VectorFloat3() = default;
    VectorFloat3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Copy(const VectorFloat3& other) { *this = other; }
    void Copy(const Vec3& point) {
        x = point.x;
        y = point.y;
        z = point.z;
    }
    Vec3 ToVector3() const { return {x, y, z}; }
    // An exact test without tolerance: -0.0 counts as zero, 0.000001 does not. The defaulted == is
    // just as strict.
    bool IsZero() const { return x == 0 && y == 0 && z == 0; }
    bool operator==(const VectorFloat3&) const = default;

    void Reflect(Reflector& r) { r("x", x)("y", y)("z", z); }
};

} // namespace strat
