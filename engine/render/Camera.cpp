/*
 * Converts between world points and screen pixels through a view and a projection matrix, both
 * rebuilt from the object's pose and the lens fields at every call, so a changed field counts at
 * once. WorldToScreen goes forward through their product, ScreenRay back through its inverse, and
 * ScreenToWorld walks along that ray. The camera is registered with the render system while
 * enabled.
 */
#include "engine/render/Camera.h"

#include "engine/core/ComponentType.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace strat {

Camera* Camera::Main(World& world) { return world.System<RenderSystem>().mainCamera(); }
Camera* Camera::Main() {
    World* w = World::Current();
    return w ? Main(*w) : nullptr;
}

int Camera::pixelWidth() const { return world().System<Screen>().width(); }
int Camera::pixelHeight() const { return world().System<Screen>().height(); }
float Camera::aspect() const { return float(pixelWidth()) / float(std::max(1, pixelHeight())); }

Mat4 Camera::viewMatrix() const {
    // The inverse of the camera's pose, scale left out.
    const Mat4 r = glm::mat4_cast(glm::conjugate(object().rotation()));
    // glm::translate multiplies on the right, so a point is first shifted by the negated position,
    // then rotated.
    return glm::translate(r, -object().position());
}

Mat4 Camera::projectionMatrix() const {
    // Left-handed: view space looks along +Z, as the camera's object does.
    const float n = std::max(Near, 1e-4f), f = std::max(Far, n + 1e-3f);
    if (Projection == strat::Projection::Orthographic) {
        const float h = OrthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(std::clamp(FieldOfView, 0.01f, 179.0f) * math::kDeg2Rad, aspect(), n, f);
}

Vec3 Camera::WorldToScreen(const Vec3& p) const {
    const Vec4 clip = viewProjection() * Vec4(p, 1);
    const float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    const Vec2 ndc(clip.x / w, clip.y / w);
    // Measured in world units because perspective depth after the divide is not linear;
    // ScreenToWorld expects this same measure.
    const float depth = glm::dot(p - object().position(), object().forward());
    return {(ndc.x + 1) * 0.5f * float(pixelWidth()), (ndc.y + 1) * 0.5f * float(pixelHeight()), depth};
}

Ray Camera::ScreenRay(const Vec2& s) const {
    const Vec2 ndc(s.x / float(pixelWidth()) * 2 - 1, s.y / float(pixelHeight()) * 2 - 1);
    const Mat4 inv = glm::inverse(viewProjection());
    // Depths -1 and 1 are the near and far planes, matching the _NO projections.
    Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
    a /= a.w;
    b /= b.w;
    Ray r;
    r.origin = Vec3(a);
    const Vec3 d = Vec3(b) - Vec3(a);
    r.direction = glm::length(d) > 0 ? glm::normalize(d) : object().forward();
    return r;
}

Vec3 Camera::ScreenToWorld(const Vec3& s) const {
    const Ray r = ScreenRay(Vec2(s));
    const Vec3 fwd = object().forward();
    const float along = glm::dot(r.direction, fwd);
    if (std::abs(along) < 1e-9f) return r.origin;
    // Depth runs along forward, not along the ray: from a near plane at 0.3 to depth 10 with along
    // 0.97, t is 9.7 / 0.97 = 10.
    const float t = (s.z - glm::dot(r.origin - object().position(), fwd)) / along;
    return r.GetPoint(t);
}

void Camera::OnEnabled() { world().System<RenderSystem>().Add(this); }
void Camera::OnDisabled() { world().System<RenderSystem>().Remove(this); }

STRAT_REGISTER_COMPONENT(Camera)

} // namespace strat
