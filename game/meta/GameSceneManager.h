#pragma once
// Puts a level in its starting state: resumed at the last captured region with the carried gold
// and units, or fresh with the pile of starting coins. Writes the carried units and gold back
// into the saved record when asked.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class Region;

class GameSceneManager : public Component {
public:
    std::vector<Ref<Region>> Regions;

    // The level scene's manager; empty when the scene has none.
    static GameSceneManager* Instance();
    void SaveBoxedSoldiers();
    void SaveMoney();
    void SpawnMoneyOnStart();

    void Reflect(Reflector& r) override;
};

} // namespace strat
