#include "game/economy/Strat_PayZone.h"

#include "engine/core/ComponentType.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PayZone)

void Strat_PayZone::Reflect(Reflector& r) {
    r("ResType", ResType)("Cost", Cost)("FilledIn", FilledIn)("NeededText", NeededText);
    r("FillImg", FillImg)("FillDelayTimer", FillDelayTimer)("first_delay", first_delay);
}

void Strat_PayZone::ResetDelayTimer() {}

} // namespace strat
