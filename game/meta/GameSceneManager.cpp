#include "game/meta/GameSceneManager.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "game/level/Region.h"

namespace strat {

STRAT_REGISTER_COMPONENT(GameSceneManager)

void GameSceneManager::Reflect(Reflector& r) { r("Regions", Regions); }

GameSceneManager* GameSceneManager::Instance() { return nullptr; }
void GameSceneManager::SaveBoxedSoldiers() {}
void GameSceneManager::SaveMoney() {}
void GameSceneManager::SpawnMoneyOnStart() {}

} // namespace strat
