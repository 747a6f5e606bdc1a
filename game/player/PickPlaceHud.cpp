#include "game/player/PickPlaceHud.h"

#include "game/core/SoundsManager.h"
#include "game/player/HighlightOutlineController.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupUI.h"
#include "game/player/Strat_Player.h"

namespace strat {

Strat_Pickable* PickPlaceHud::LastPickable() {
    Strat_Pickable* p = last_pickable.get();
    if (!p) return nullptr;
    const bool gone = p->destroyQueued() || p->object().destroyQueued() || !p->activeAndEnabled();
    // A driven vehicle stays the candidate (its button is hidden while driving); a carried unit
    // or a dead one does not.
    if (gone || (p->Picked && !p->isVehicle) || !p->Available()) {
        LastPickable(nullptr);
        return nullptr;
    }
    return p;
}

void PickPlaceHud::LastPickable(Strat_Pickable* pickable) {
    if (Strat_Pickable* old = last_pickable.get())
        if (HighlightOutlineController* h = old->highlight.get()) h->OffHiglight();
    last_pickable = pickable;
    if (pickable)
        if (HighlightOutlineController* h = pickable->highlight.get()) h->OnHighlight();
}

Strat_PickupUI* PickPlaceHud::PickUpUI() {
    if (!pickUpUI_) pickUpUI_ = world().FindComponent<Strat_PickupUI>();
    return pickUpUI_.get();
}

void PickPlaceHud::SetPickUpUI(Strat_PickupUI* ui) { pickUpUI_ = ui; }

void PickPlaceHud::PickupClick() {
    Strat_Pickable* candidate = LastPickable();
    if (!candidate) return;
    candidate->Pickup();
    SoundsManager::CreateSoundOnCamera("fx:raise", 1, true);
}

void PickPlaceHud::PlaceClick() {
    Strat_Player* player = Strat_Player::Instance(world());
    if (!player) return;
    Strat_Pickable* held = player->CurrentPicked.get();
    if (!held) return;
    held->Place(player->LastPlaceProbePoint, player->object().forward());
    SoundsManager::CreateSoundOnCamera("fx:lower", 1, true);
}

} // namespace strat
