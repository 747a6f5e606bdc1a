#pragma once
// A pressable element. A press and a release over the button call the click listeners once;
// nothing happens while it is not interactable. Tints its target graphic by state.
#include "engine/core/Action.h"
#include "engine/core/Event.h"
#include "engine/ui/UiElement.h"

namespace strat {

class UiButton final : public Component, public IPointerHandler, public IUiSync {
public:
    bool Interactable = true;
    strat::Color NormalColor{1, 1, 1, 1};
    strat::Color PressedColor{0.78f, 0.78f, 0.78f, 1};
    strat::Color DisabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Ref<UiElement> Target; // the tinted graphic; empty: the element on this object

    std::vector<ActionCall> OnClick; // designer-wired calls, after the code listeners

    Event<> onClick;

    void Reflect(Reflector& r) override {
        r("Interactable", Interactable)("NormalColor", NormalColor)("PressedColor", PressedColor);
        r("DisabledColor", DisabledColor)("Target", Target)("OnClick", OnClick);
    }

    // Clicks as a full press and release would (the joystick hands presses on; the bot).
    // Ignored while not interactable or not live.
    void Click();
    bool pressed() const { return pressed_; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDisabled() override { pressed_ = false; }
    void UiSync() override;

private:
    UiElement* target() const;
    bool pressed_ = false;
};

} // namespace strat
