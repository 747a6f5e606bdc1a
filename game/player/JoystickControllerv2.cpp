#include "game/player/JoystickControllerv2.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(JoystickControllerv2)

namespace {
constexpr float kDeadLength = 1e-5f; // normal units; shorter pushes have no direction

void MoveTo(UiRect* r, Vec2 p) {
    if (!r) return;
    SceneObject& o = r->object();
    o.SetPosition({p.x, p.y, o.position().z}); // the canvas keeps its own depth
}

Vec2 PositionOf(const UiRect* r) { return r ? Vec2(r->object().position()) : Vec2(0); }
} // namespace

void JoystickControllerv2::Reflect(Reflector& r) {
    r("JoyconParent", JoyconParent)("Joycon_BG", Joycon_BG)("Joycon_Handle", Joycon_Handle);
    r("Joycon_Halo", Joycon_Halo)("MaxJoyShift", MaxJoyShift)("TestAllRaycast", TestAllRaycast);
    r("DebugDelta", DebugDelta)("DebugPower", DebugPower);
}

Vec3 JoystickControllerv2::PixelToNormal(Vec3 pixel) const { return {pixel.x / minScr, pixel.y / minScr, 0}; }
Vec3 JoystickControllerv2::ParToNormal(Vec3 par) const {
    return {parW > 0 ? par.x / parW : 0, parH > 0 ? par.y / parH : 0, 0};
}
Vec3 JoystickControllerv2::NormalToPixel(Vec3 n) const { return {n.x * minScr, n.y * minScr, 0}; }

void JoystickControllerv2::ReadSizes() {
    JoyconStartPos = Vec3(PositionOf(Joycon_BG.get()), 0);
    JoyconCurrentStartPos = JoyconStartPos;
    const UiRect* par = JoyconParent.get();
    parW = par ? par->width() : 0;
    parH = par ? par->height() : 0;
    const Screen& screen = world().System<Screen>();
    scrW = float(screen.width());
    scrH = float(screen.height());
    minScr = std::max(1.0f, std::min(scrW, scrH));
    const float bgW = Joycon_BG ? Joycon_BG->width() : 0;
    // A parent of no width (or a broken shift) would make the radius infinite or NaN, and every
    // power after it NaN: such a joystick has no travel instead.
    const float radius = parW > 0 ? MaxJoyShift * (bgW / parW * 0.5f) : 0;
    joyconRadiusNormal = std::isfinite(radius) && radius > 0 ? radius : 0;
}

void JoystickControllerv2::OnStart() {
    ReadSizes();
    CurrentDelta = Vec3(0);
    CurrentPower = 0;
}

void JoystickControllerv2::WriteAxes(float h, float v) {
    Input& input = world().input();
    input.SetVirtualAxis("Horizontal", h);
    input.SetVirtualAxis("Vertical", v);
}

void JoystickControllerv2::OnTick() {
    // Idle, the sizes follow the layout (a resize, a turned phone); a press keeps the ones it
    // began with.
    if (!captured) ReadSizes();
    WriteAxes(CurrentDelta.x * CurrentPower, CurrentDelta.y * CurrentPower);
}

void JoystickControllerv2::OnDisabled() {
    // A press cut off here never hears its release: end it now, or the push would come back
    // with the joystick.
    if (started()) Release();
    WriteAxes(0, 0);
}

bool JoystickControllerv2::HandToButton(const PointerEvent& e) {
    if (!TestAllRaycast) return false;
    world().System<UiSystem>().RaycastAll(e.position, hits_);
    for (UiElement* h : hits_)
        if (UiButton* button = h->object().GetComponent<UiButton>()) {
            button->Click();
            return true;
        }
    return false;
}

void JoystickControllerv2::OnPointerDown(const PointerEvent& e) {
    if (captured) {
        // Another finger: it may press a button, never steer.
        if (e.pointerId != capturedPointer_) HandToButton(e);
        return;
    }
    if (HandToButton(e)) return;
    ReadSizes(); // the layout may have moved since the last tick (a resize this frame)
    captured = true;
    capturedPointer_ = e.pointerId;
    const Vec2 p = e.position;
    const Vec2 b = p / minScr;
    Vec2 c = Vec2(JoyconStartPos) / minScr;
    if (glm::length(b - c) > joyconRadiusNormal) {
        JoyconCurrentStartPos = Vec3(p, 0);
        MoveTo(Joycon_BG.get(), p);
        c = b;
    }
    Push(p, b - c, false);
    if (UiRect* halo = Joycon_Halo.get()) halo->object().SetActive(true);
}

void JoystickControllerv2::OnDrag(const PointerEvent& e) {
    if (!captured || e.pointerId != capturedPointer_) return;
    Push(e.position, e.position / minScr - Vec2(JoyconCurrentStartPos) / minScr, true);
}

void JoystickControllerv2::OnPointerUp(const PointerEvent& e) {
    if (captured && e.pointerId != capturedPointer_) return;
    Release();
}

void JoystickControllerv2::Push(Vec2 p, Vec2 delta, bool debug) {
    const float d = glm::length(delta);
    const Vec2 dir = d > kDeadLength ? delta / d : Vec2(0);
    CurrentDelta = Vec3(dir, 0);
    // Without travel any push is a full one, and no push is none.
    CurrentPower = joyconRadiusNormal > 0 ? std::clamp(d / joyconRadiusNormal, 0.0f, 1.0f)
                                          : (d > kDeadLength ? 1.0f : 0.0f);
    if (debug) {
        DebugDelta = CurrentDelta;
        DebugPower = CurrentPower;
    }
    if (d > joyconRadiusNormal)
        MoveTo(Joycon_Handle.get(), PositionOf(Joycon_BG.get()) + dir * joyconRadiusNormal * minScr);
    else
        MoveTo(Joycon_Handle.get(), p);
    if (UiRect* halo = Joycon_Halo.get()) {
        float theta = d > kDeadLength ? math::Angle({0, 1, 0}, CurrentDelta) : 0;
        if (CurrentDelta.x > 0) theta = -theta;
        halo->object().SetLocalRotation(math::Euler(0, 0, theta));
    }
}

void JoystickControllerv2::Release() {
    captured = false;
    MoveTo(Joycon_BG.get(), Vec2(JoyconStartPos));
    JoyconCurrentStartPos = JoyconStartPos;
    CurrentDelta = Vec3(0);
    CurrentPower = 0;
    MoveTo(Joycon_Handle.get(), PositionOf(Joycon_BG.get()));
    if (UiRect* halo = Joycon_Halo.get()) {
        halo->object().SetLocalRotation(math::Euler(0, 0, 0));
        halo->object().SetActive(false);
    }
}

} // namespace strat
