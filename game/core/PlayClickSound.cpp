/*
 * Exposes the button click sound as an action, so a UI event can play it without any code.
 */
#include "game/core/PlayClickSound.h"

#include "engine/core/Action.h"
#include "engine/core/ComponentType.h"
#include "game/core/SoundsManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(PlayClickSound)
STRAT_REGISTER_ACTION(PlayClickSound, PlaySound)

void PlayClickSound::PlaySound() { SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true); }

} // namespace strat
