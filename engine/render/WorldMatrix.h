#pragma once
// The local-to-world matrix of an object, composed directly from rotation, scale and position
// (one matrix product per parent level): drawing needs it for thousands of objects a frame.
#include "engine/core/SceneObject.h"

namespace strat {

inline Mat4 LocalMatrix(const SceneObject& o) {
    const Quat& q = o.localRotation();
    const Vec3& s = o.localScale();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 m;
    m[0] = Vec4(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0) * s.x;
    m[1] = Vec4(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0) * s.y;
    m[2] = Vec4(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0) * s.z;
    m[3] = Vec4(o.localPosition(), 1);
    return m;
}

inline Mat4 WorldMatrix(const SceneObject& o) {
    const Mat4 local = LocalMatrix(o);
    return o.parent() ? WorldMatrix(*o.parent()) * local : local;
}

} // namespace strat
