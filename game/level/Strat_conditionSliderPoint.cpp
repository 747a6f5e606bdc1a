/*
 * Switches a marker between two looks by activating one object and deactivating the other; an
 * empty reference is skipped.
 */
#include "game/level/Strat_conditionSliderPoint.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_conditionSliderPoint)

void Strat_conditionSliderPoint::SetPlayer() {
    if (playerColor) playerColor->SetActive(true);
    if (enemyColor) enemyColor->SetActive(false);
}

void Strat_conditionSliderPoint::SetEnemy() {
    if (playerColor) playerColor->SetActive(false);
    if (enemyColor) enemyColor->SetActive(true);
}

} // namespace strat
