/*
 * Shows one kind's icon and count, and turns a press into Strat_Player::Place for that kind.
 */
#include "game/player/Strat_PickupButton.h"

#include "engine/core/ComponentType.h"

#include "engine/core/Action.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "game/player/Strat_Player.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PickupButton)
STRAT_REGISTER_ACTION(Strat_PickupButton, ClickOnPlace)

void Strat_PickupButton::Reflect(Reflector& r) {
    r("itemIcon", itemIcon)("countText", countText)("disabled", disabled);
}

const std::string& Strat_PickupButton::UID() const {
    // UID returns a reference, so the case without a kind needs a string that outlives the call.
    static const std::string kNone;
    return _info ? _info->uniqNameID : kNone;
}

void Strat_PickupButton::SetItem(const PickableInfo& info) {
    if (UiImage* icon = itemIcon.get()) icon->Texture = info.itemIcon;
    _info = info;
}

void Strat_PickupButton::SetCount(int count) {
    // Zero or less leaves the old number standing; taking the button away is up to Strat_PickupUI.
    if (count <= 0) return;
    if (UiText* t = countText.get()) t->SetText(std::to_string(count));
}

void Strat_PickupButton::ClickOnPlace() {
    if (disabled || UID().empty()) return;
    SoundsManager::CreateSoundOnCamera("fx:lower", 1, true);
    if (Strat_Player* player = Strat_Player::Instance(world())) player->Place(UID());
}

} // namespace strat
