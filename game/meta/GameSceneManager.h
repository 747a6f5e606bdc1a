#pragma once
// Puts a level in its starting state: resumed at the last captured region with the carried gold
// and units, or fresh with the pile of starting coins. Writes the carried units and gold back
// into the saved record when asked.
//
// The record comes from a file: a region past the level's last is read as the last, coin
// counts are held to kMaxCoins, and stored unit indices that name no carriable unit are
// skipped. The units carried into a level come back on a fresh start too (after a win or a full
// restart the record holds the ones kept from the level before).
#include "engine/core/Component.h"
#include "game/level/ILevelCheckpoint.h"

#include <vector>

namespace strat {

class Region;

class GameSceneManager : public Component, public ILevelCheckpoint {
public:
    // Coins one level start builds at most, whatever the record or the campaign asks for.
    static constexpr int kMaxCoins = 500;
    // Where restored units wait, out of sight, while they shrink into the carried list.
    static constexpr float kOutOfSight = 1500;

    std::vector<Ref<Region>> Regions;
    Ref<SceneObject> CoinsTemplate; // the coin template
    Ref<SceneObject> StartingCoinsPile;
    Ref<SceneObject> StartingBase;
    int coinsPyramideX = 5;
    int coinsPyramideZ = 5;
    float coinRadius = 0.9f;
    float coinHeight = 0.1f;

    // The level scene's manager; empty when the scene has none.
    static GameSceneManager* Instance();
    void SaveBoxedSoldiers() override;
    void SaveMoney();
    void SpawnMoneyOnStart();

    // The region the level resumes in for a stored lastCompletedRegion; -1 for a fresh start.
    int ResumeRegion(int lastCompletedRegion) const;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;

private:
    void RestoreUnits();
};

} // namespace strat
