#pragma once
// A bar showing Value (0..1) through its fill image, and optionally a handle. Display-only
// unless Interactable, in which case presses and drags along it set the value.
#include "engine/core/Event.h"
#include "engine/ui/UiElement.h"

namespace strat {

class UiImage;

class UiSlider final : public Component, public IPointerHandler, public IUiSync {
public:
    float Value = 0;    // 0..1; code may write it, the bar follows before drawing
    Ref<UiImage> Fill;  // its FillAmount shows the value; may be empty
    Ref<UiRect> Handle; // its horizontal anchors move to the value; may be empty
    bool Interactable = false;

    Event<float> onValueChanged; // when a press or drag changes the value

    void Reflect(Reflector& r) override {
        r("Value", Value)("Fill", Fill)("Handle", Handle)("Interactable", Interactable);
    }
    void SetValue(float v);

    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void UiSync() override;

private:
    void SetFromPointer(Vec2 screen);
};

} // namespace strat
