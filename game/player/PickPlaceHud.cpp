#include "game/player/PickPlaceHud.h"

#include "game/core/SoundsManager.h"
#include "game/level/Strat_LevelManager.h"
#include "game/player/HighlightOutlineController.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupUI.h"
#include "game/player/Strat_Player.h"

namespace strat {

Strat_Pickable* PickPlaceHud::LastPickable() {
    Strat_Pickable* p = last_pickable.get();
    // The level manager keeps the candidate when there is one (its HUD shows the button); ours
    // follows it, looked up again only when it was changed from there.
    if (Strat_LevelManager* manager = Strat_LevelManager::Instance(world())) {
        IPickCandidate* theirs = manager->LastPickable();
        if (theirs != static_cast<IPickCandidate*>(p)) {
            p = dynamic_cast<Strat_Pickable*>(theirs);
            last_pickable = p;
        }
    }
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
    if (Strat_LevelManager* manager = Strat_LevelManager::Instance(world())) {
        manager->LastPickable(pickable); // outlines as below
        last_pickable = pickable;
        return;
    }
    if (Strat_Pickable* old = last_pickable.get()) old->SetHighlighted(false);
    last_pickable = pickable;
    if (pickable) pickable->SetHighlighted(true);
}

bool PickPlaceHud::DisablePlacing() const {
    if (disablePlacing) return disablePlacing();
    const Strat_LevelManager* manager = Strat_LevelManager::Instance(world());
    return manager && manager->DisablePlacing;
}

Strat_PickupUI* PickPlaceHud::PickUpUI() {
    if (!pickUpUI_)
        if (Strat_LevelManager* manager = Strat_LevelManager::Instance(world()))
            pickUpUI_ = dynamic_cast<Strat_PickupUI*>(manager->PickUpUI.get()); // once, then kept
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
    if (player && player->PlaceCurrentPicked()) SoundsManager::CreateSoundOnCamera("fx:lower", 1, true);
}

} // namespace strat
