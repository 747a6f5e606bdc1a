/*
 * Puts the next level's coin reward on a label when the component is enabled; without a loader, a
 * next level or a label, the text stays as it was.
 */
#include "game/level/Strat_WinScreen.h"

#include "engine/ui/UiText.h"
#include "game/meta/MetaServices.h"
#include "game/meta/ScenesLoader.h"

#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_WinScreen)

void Strat_WinScreen::Reflect(Reflector& r) { r("rewardResult", rewardResult); }

void Strat_WinScreen::OnEnabled() {
    const ScenesLoader* loader = MetaServices::Of(world()).scenesLoader;
    const LevelData* next = loader ? loader->NextLevelData() : nullptr;
    if (next && rewardResult) rewardResult->SetText(std::to_string(next->RewardCoins));
}

} // namespace strat
