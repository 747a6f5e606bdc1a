/*
 * Turns a press and a release into a click by remembering the press and testing again, at the
 * release, what lies under the pointer. The sync step then shows the same state as a tint.
 */
#include "engine/ui/UiButton.h"

#include "engine/core/ComponentType.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace strat {

UiElement* UiButton::target() const {
    if (UiElement* t = Target.get()) return t;
    return GetComponent<UiElement>();
}

void UiButton::Click() {
    if (!Interactable || !activeAndEnabled()) return;
    onClick.Invoke();
    for (const ActionCall& call : OnClick) call.Invoke();
}

void UiButton::OnPointerDown(const PointerEvent&) { pressed_ = Interactable; }

void UiButton::OnPointerUp(const PointerEvent& e) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (!wasPressed || !Interactable) return;
    // Released elsewhere: the press is dropped, as a thumb sliding off a button expects.
    static thread_local std::vector<UiElement*> hits;
    world().System<UiSystem>().RaycastAll(e.position, hits);
    // Any hit counts, not only the front one, and a child's graphic, such as a label, counts as
    // the button.
    for (UiElement* h : hits)
        if (&h->object() == &object() || h->object().IsChildOf(&object())) {
            Click();
            // Leaving at once keeps it to one click per release, and listeners may have refilled
            // the shared hits list.
            return;
        }
}

void UiButton::UiSync() {
    UiElement* t = target();
    if (!t) return;
    t->SetTint(!Interactable ? DisabledColor : pressed_ ? PressedColor : NormalColor);
}

STRAT_REGISTER_COMPONENT(UiButton)

} // namespace strat
