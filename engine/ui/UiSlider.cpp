/*
 * Maps a pointer position to a fraction of the bar's width, stores it as the value and pushes it
 * to the fill image and handle.
 */
#include "engine/ui/UiSlider.h"

#include "engine/core/ComponentType.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiImage.h"

#include <algorithm>

namespace strat {

void UiSlider::SetValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after clamping, so dragging on past an end raises no further events.
    if (v != Value) {
        Value = v;
        onValueChanged.Invoke(v);
    }
    // Runs after the listeners, so a Value they write is the one shown.
    UiSync();
}

void UiSlider::OnPointerDown(const PointerEvent& e) {
    if (Interactable) SetFromPointer(e.position);
}
void UiSlider::OnDrag(const PointerEvent& e) {
    if (Interactable) SetFromPointer(e.position);
}

void UiSlider::SetFromPointer(Vec2 screen) {
    UiRect* r = object().GetComponent<UiRect>();
    if (!r) return;
    const Rect rc = r->rect();
    if (rc.size.x <= 0) return;
    const Vec3 local = object().InverseTransformPoint(Vec3(screen, 0));
    // With rc.min.x -100 and width 200, a local x of 50 gives 0.75.
    SetValue((local.x - rc.min.x) / rc.size.x);
}

void UiSlider::UiSync() {
    // Clamps values written directly to the field, without raising the event.
    Value = std::clamp(Value, 0.0f, 1.0f);
    if (UiImage* f = Fill.get()) f->FillAmount = Value;
    if (UiRect* h = Handle.get()) h->AnchorMin.x = h->AnchorMax.x = Value;
}

STRAT_REGISTER_COMPONENT(UiSlider)

} // namespace strat
