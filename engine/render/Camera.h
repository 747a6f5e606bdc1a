#pragma once
// A camera looks along its object's +Z with +Y up. The main camera (tagged "MainCamera", else
// the first live one) draws the scene; screen points are pixels with the origin at the
// bottom-left of the screen.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace strat {

enum class Projection { Perspective, Orthographic };
STRAT_ENUM_NAMES(Projection, "Perspective", "Orthographic")

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1}; // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
public:
    strat::Projection Projection = strat::Projection::Perspective;
    float FieldOfView = 60;     // vertical, degrees
    float OrthographicSize = 5; // half the view's height in world units
    float Near = 0.3f;
    float Far = 1000;
    strat::Color BackgroundColor{0.47f, 0.64f, 0.78f, 1};

    void Reflect(Reflector& r) override {
        r("Projection", Projection)("FieldOfView", FieldOfView)("OrthographicSize", OrthographicSize);
        r("Near", Near)("Far", Far)("BackgroundColor", BackgroundColor);
    }

    // The main camera of the world (null when there is none).
    static Camera* Main(World& world);
    static Camera* Main(); // of World::Current()

    // Screen size in pixels (the window's drawable, or the render system's set size).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    // Pixels from the bottom-left; z is the depth along the camera's forward axis in world
    // units (negative behind the camera).
    Vec3 WorldToScreen(const Vec3& world) const;
    // The point at depth screen.z along the ray through pixel (screen.x, screen.y).
    Vec3 ScreenToWorld(const Vec3& screen) const;
    // The ray from the near plane through a pixel.
    Ray ScreenRay(const Vec2& screen) const;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    int listIndex_ = -1;
};

} // namespace strat
