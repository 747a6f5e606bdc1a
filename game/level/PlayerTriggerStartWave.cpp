/*
 * Trigger events record whether the character is inside, and each tick moves the fill up or down
 * accordingly. A full mark switches the component off, swaps the listed objects and may start the
 * region. The fill is kept between visits, so a quick return continues from what is left.
 */
#include "game/level/PlayerTriggerStartWave.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UiImage.h"
#include "game/level/Region.h"
#include "game/player/Strat_Player.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(PlayerTriggerStartWave)

void PlayerTriggerStartWave::Reflect(Reflector& r) {
    r("FillImg", FillImg)("fillSpeed", fillSpeed)("fill", fill)("EnableObjects", EnableObjects);
    r("DisableObjects", DisableObjects)("MyRegion", MyRegion)("Cutscene", Cutscene)("cap", cap);
}

void PlayerTriggerStartWave::OnTriggerEnter(Collider& other) {
    if (other.IsTrigger || !other.GetComponent<Strat_Player>()) return;
    cap = true;
    inside_ = &other;
}

void PlayerTriggerStartWave::OnTriggerExit(Collider& other) {
    if (other.IsTrigger || !other.GetComponent<Strat_Player>()) return;
    cap = false;
    inside_ = nullptr;
}

void PlayerTriggerStartWave::OnDisabled() {
    cap = false;
    inside_ = nullptr;
}

void PlayerTriggerStartWave::OnTick() {
    if (UiImage* img = FillImg.get()) img->FillAmount = fill;
    if (cap) {
        // Presence is checked again each tick instead of waiting for an exit event, so a collider
        // or character that is switched off or destroyed stops the filling.
        const Collider* c = inside_.get();
        const Strat_Player* player = c ? c->GetComponent<Strat_Player>() : nullptr;
        if (!c || !c->activeAndEnabled() || !player || !player->activeAndEnabled()) {
            cap = false;
            inside_ = nullptr;
        }
    }
    // With fillSpeed 2 and a tick of 0.25 seconds the step is 0.5, so two ticks fill an empty
    // mark.
    const float step = fillSpeed * world().time().deltaTime;
    if (!cap) {
        fill = std::max(0.0f, fill - step);
        return;
    }
    fill = std::min(1.0f, fill + step);
    if (fill < 1) return;
    // Done before the region starts, so later ticks cannot start it again. The fill itself stays
    // at 1.
    SetEnabled(false);
    for (const Ref<SceneObject>& o : DisableObjects)
        if (SceneObject* obj = o.get()) obj->SetActive(false);
    for (const Ref<SceneObject>& o : EnableObjects)
        if (SceneObject* obj = o.get()) obj->SetActive(true);
    if (!Cutscene)
        if (Region* region = MyRegion.get()) region->StartRegion();
}

} // namespace strat
