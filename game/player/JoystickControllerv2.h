#pragma once
// The HUD's floating joystick. A press inside the base's resting circle pushes the knob at once;
// a press elsewhere on the touch area (the UI element this component sits on, or one below it)
// first brings the base under the finger. Every frame the push goes out as the on-screen axes
// "Horizontal" and "Vertical" (each in -1..1, the pair at most 1 long); a halo around the base
// turns its top towards the push while the thumb is down.
//
// One finger steers at a time: other pointers are ignored while one holds the joystick, except
// that with TestAllRaycast their presses still reach a button under them. Switching the joystick
// off ends the press (axes 0, base and knob at rest), so the character does not walk on by itself
// when it comes back. Sizes and the resting place are read at start, at each press and every
// frame while no finger is down, so a resize or a turned phone is followed.
//
// Positions are screen pixels: the joystick lies on a screen-space canvas, where an object's
// position is its pixel position. Normal units are pixels over the shorter side of the screen.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiElement.h"

#include <vector>

namespace strat {

class UiRect;

class JoystickControllerv2 : public Component, public IPointerHandler {
public:
    Ref<UiRect> JoyconParent;  // required; its width and height are the reference for the knob travel
    Ref<UiRect> Joycon_BG;     // required; the base ring
    Ref<UiRect> Joycon_Handle; // required; the knob
    Ref<UiRect> Joycon_Halo;   // required; shown only while the thumb is down
    // Knob travel as a multiple of the base's half-width, measured against the parent's width.
    float MaxJoyShift = 1;
    bool TestAllRaycast = false; // a press first goes to a button under the pointer, if any
    Vec3 DebugDelta{0};          // the push direction, written on each drag; nothing reads it
    float DebugPower = 0;        // the push strength, written on each drag; nothing reads it

    Vec3 PixelToNormal(Vec3 pixel) const;
    Vec3 ParToNormal(Vec3 par) const;
    Vec3 NormalToPixel(Vec3 n) const;

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;
    void OnDisabled() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

private:
    void ReadSizes();
    // True when the press went to a button (TestAllRaycast).
    bool HandToButton(const PointerEvent& e);
    // Direction, power, knob and halo for a push of delta (normal units) at pixel p.
    void Push(Vec2 p, Vec2 delta, bool debug);
    // Back to idle: base and knob at rest, halo hidden, no push.
    void Release();
    void WriteAxes(float h, float v);

    float parW = 0, parH = 0; // JoyconParent's size
    float scrW = 0, scrH = 0; // pixels
    float minScr = 1;         // pixels in one normal unit
    float joyconRadiusNormal = 0;
    Vec3 JoyconStartPos{0};
    Vec3 JoyconCurrentStartPos{0};
    Vec3 CurrentDelta{0};
    float CurrentPower = 0;
    bool captured = false;
    int capturedPointer_ = 0;      // valid while captured
    std::vector<UiElement*> hits_; // scratch for the button search
};

} // namespace strat
