/*
 * Keeps a text showing a zone's FilledIn and Cost by polling both each tick.
 */
#include "game/economy/Strat_FillStockpile.h"

#include "engine/core/ComponentType.h"
#include "engine/ui/UiText.h"
#include "game/economy/Strat_PayZone.h"

#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_FillStockpile)

void Strat_FillStockpile::Reflect(Reflector& r) { r("FillText", FillText)("Zone", Zone); }

void Strat_FillStockpile::CheckContent(std::vector<FieldFault>& faults) const {
    if (!FillText) faults.push_back({"FillText", "names no text to write into"});
    if (!Zone) faults.push_back({"Zone", "names no pay zone to show"});
}

void Strat_FillStockpile::OnTick() {
    const Strat_PayZone* z = Zone.get();
    UiText* t = FillText.get();
    if (!z || !t) return;
    // The saved numbers start at 0, so without shown_ a zone at 0 of 0 would match them and its
    // text would never be written.
    if (shown_ && z->FilledIn == shownFilled_ && z->Cost == shownCost_) return;
    t->SetText(std::to_string(z->FilledIn) + "/" + std::to_string(z->Cost));
    shownFilled_ = z->FilledIn;
    shownCost_ = z->Cost;
    shown_ = true;
}

} // namespace strat
