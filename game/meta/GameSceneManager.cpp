/*
 * Sets up a level scene from the saved player data, and writes the carried units and the gold back
 * when asked. OnStart links the wave markers, marks regions as captured up to the resume point,
 * lays out the coins and then restores the carried units. A resume index below zero means a fresh
 * level with a reward pile; otherwise the saved coins appear at the player. Coins and units are
 * spawned from the GameManager's pools, and without those the spawning is skipped.
 */
#include "game/meta/GameSceneManager.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/level/EnemySpawner.h"
#include "game/level/Region.h"
#include "game/level/Strat_WaveSystem.h"
#include "game/meta/GameManager.h"
#include "game/meta/MetaServices.h"
#include "game/meta/PlayerData.h"
#include "game/meta/ScenesLoader.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(GameSceneManager)

namespace {
// Remembers the manager per world for Instance, by handle, so a destroyed one reads as null
// instead of dangling.
struct SceneManagerCache final : WorldSystem {
    Ref<GameSceneManager> cached;
};

// Null when there is no manager or it holds no pools, so callers check the result before spawning.
ToolBox::PoolManager* Pools(World& world) {
    GameManager* gm = MetaServices::Of(world).gameManager;
    return gm ? gm->PoolManager.get() : nullptr;
}

// Negative counts become 0 and large ones stop at kMaxCoins, which bounds the spawn loops that use
// the result.
int ClampCoins(long long n) { return int(std::clamp<long long>(n, 0, GameSceneManager::kMaxCoins)); }
} // namespace

void GameSceneManager::Reflect(Reflector& r) {
    r("Regions", Regions)("CoinsTemplate", CoinsTemplate)("StartingCoinsPile", StartingCoinsPile);
    r("StartingBase", StartingBase)("coinsPyramideX", coinsPyramideX)("coinsPyramideZ", coinsPyramideZ);
    r("coinRadius", coinRadius)("coinHeight", coinHeight);
}

// Reports empty references as content faults; OnStart still skips an empty region instead of
// relying on this check.
void GameSceneManager::CheckContent(std::vector<FieldFault>& faults) const {
    if (!CoinsTemplate) faults.push_back({"CoinsTemplate", "names no coin template"});
    for (size_t i = 0; i < Regions.size(); ++i)
        if (!Regions[i]) faults.push_back({"Regions[" + std::to_string(i) + "]", "names no Region"});
}

GameSceneManager* GameSceneManager::Instance() {
    World* w = World::Current();
    if (!w) return nullptr;
    SceneManagerCache& cache = w->System<SceneManagerCache>();
    // The remembered manager is used only while it is alive and not queued for destruction.
    // Otherwise the world is searched again, and a search that finds nothing is repeated on the
    // next call.
    if (GameSceneManager* m = cache.cached.get(); m && !m->destroyQueued()) return m;
    cache.cached = w->FindComponent<GameSceneManager>();
    return cache.cached.get();
}

// Gives the index of the last region to treat as taken, or -1 for a fresh start. With 4 regions, a
// record of 1 gives 1, 3 gives 2, 9 is held to 3 and gives 2, and -5 gives -1.
int GameSceneManager::ResumeRegion(int lastCompletedRegion) const {
    const int n = int(Regions.size());
    // A record from another level (or a broken file) may name any region.
    int r = std::clamp(lastCompletedRegion, -1, n - 1);
    // The last region taken but the level not won: its capture is played again.
    if (r == n - 1) r -= 1;
    // With no regions, r is clamped to -1, which equals n - 1 and is lowered to -2; this brings it
    // back to -1.
    return std::max(r, -1);
}

void GameSceneManager::OnStart() {
    // A pass of its own, so the markers of all regions are linked before the next loop marks any
    // region as captured.
    for (const Ref<Region>& region : Regions)
        if (Region* reg = region.get())
            if (Strat_WaveSystem* waves = reg->RegionWaves.get()) waves->LinkMarkers();

    PlayerData& data = *PlayerData::CurrentData(world());
    const int r = ResumeRegion(data.lastCompletedRegion);
    Strat_Player* player = Strat_Player::Instance(world());
    // With r = 1 of 4 regions, region 0 is captured with its base off, region 1 is captured with
    // its base on and receives the player, and 2 and 3 only get their ids. With r = -1 no region
    // is captured.
    for (int i = 0; i < int(Regions.size()); ++i) {
        Region* reg = Regions[size_t(i)].get();
        if (!reg) continue;
        // The id is the position in the list, so an empty entry leaves a gap and doesn't shift the
        // ids after it.
        reg->RegionID = i;
        if (i < r) {
            reg->MarkCaptured();
            reg->DisableBase();
        } else if (i == r) {
            if (player)
                if (const SceneObject* start = reg->PlayerStartPoint.get()) {
                    const Vec3 p = start->position();
                    player->object().SetPosition(p);
                    // The agent is told of the jump as well, so that its navigation position
                    // agrees with the object's.
                    if (NavAgent* agent = player->NMA.get()) agent->Warp(p);
                }
            reg->MarkCaptured();
            reg->EnableBase();
        }
    }

    ToolBox::PoolManager* pools = Pools(world());
    // On a fresh start the coins already in the pile are removed before SpawnMoneyOnStart fills
    // the same pile, so the two sets don't mix.
    if (r < 0) {
        if (SceneObject* pile = StartingCoinsPile.get()) {
            // Copied first: returning a child takes it out of the list being walked.
            std::vector<SceneObject*> children(pile->children().begin(), pile->children().end());
            for (SceneObject* child : children)
                if (pools)
                    pools->Despawn(child);
                else
                    child->SetActive(false);
        }
        SpawnMoneyOnStart();
    } else {
        if (SceneObject* pile = StartingCoinsPile.get()) pile->SetActive(false);
        const int coins = ClampCoins(data.CoinsInScene);
        // The region loop has already moved the player, so the coins appear at the resumed
        // region's start point if it has one.
        if (pools && player)
            for (int i = 0; i < coins; ++i)
                if (SceneObject* coin = pools->Spawn(ToolBox::PoolType::Entities, CoinsTemplate.get(),
                                                     Vec3(0), Quat(1, 0, 0, 0)))
                    coin->SetPosition(player->object().position());
        if (SceneObject* base = StartingBase.get()) base->SetActive(false);
    }
    RestoreUnits();
}

// Spawns one unit per saved index and hands it to Pickup. A bad index, an empty template, a
// vehicle or a failed spawn loses only that unit; the rest are still restored.
void GameSceneManager::RestoreUnits() {
    const PlayerData& data = *PlayerData::CurrentData(world());
    const GameManager* gm = MetaServices::Of(world()).gameManager;
    ToolBox::PoolManager* pools = Pools(world());
    if (!gm || !pools || !Strat_Player::Instance(world())) return;
    const std::vector<int> indices = data.SoldiersInBox; // Pickup may save the record
    for (int index : indices) {
        if (index < 0 || index >= int(gm->PlayerPickablesDatabase.size())) continue;
        const Strat_Pickable* entry = gm->PlayerPickablesDatabase[size_t(index)].get();
        if (!entry || entry->isVehicle) continue; // a vehicle is driven, never carried
        auto* unit = pools->Spawn<Strat_Pickable>(ToolBox::PoolType::Enemies, &entry->object(), Vec3(0),
                                                  Quat(1, 0, 0, 0));
        if (!unit) continue;
        unit->object().SetPosition(Vec3(kOutOfSight));
        unit->Pickup();
    }
}

// Stacks the reward in shrinking layers: c counts along x, b along z and a upwards. A 3 by 3 base
// takes 9 coins, the next layer 4 and the one above it 1, so 14 coins complete that pile.
void GameSceneManager::SpawnMoneyOnStart() {
    // A level opened on its own (no loader, no campaign) has no reward to pile up.
    const ScenesLoader* loader = MetaServices::Of(world()).scenesLoader;
    const LevelData* level = loader ? loader->CurrentLevelData() : nullptr;
    const int n = level ? ClampCoins(level->RewardCoins) : 0;
    ToolBox::PoolManager* pools = Pools(world());
    SceneObject* pile = StartingCoinsPile.get();
    if (!pools || n == 0) return;
    int c = 0, b = 0, a = 0;
    for (int i = 0; i < n; ++i) {
        // Odd layers are shifted by half a step along x and z, so with coinRadius 1 the second
        // layer begins at 0.5. coinRadius acts as the distance between neighbouring coins.
        const float e = (a % 2 == 1) ? coinRadius * 0.5f : 0;
        pools->Spawn(ToolBox::PoolType::Entities, CoinsTemplate.get(),
                     Vec3(coinRadius * float(c) + e, coinHeight * float(a), coinRadius * float(b) + e),
                     Quat(1, 0, 0, 0), pile);
        if (++c < coinsPyramideX) continue;
        c = 0;
        if (++b < coinsPyramideZ) continue;
        b = 0;
        if (coinsPyramideX >= 2) {
            // These are the fields themselves, so after the loop they hold the size of the last
            // layer reached, not the one first set.
            --coinsPyramideX;
            --coinsPyramideZ;
            ++a;
        }
    }
}

// Stores each carried unit as the index of the first database entry with the same uniqNameID. Two
// units of one kind store the same index twice, and a unit without a match is left out. Saves hold
// positions, so reordering the database changes what existing saves mean.
void GameSceneManager::SaveBoxedSoldiers() {
    PlayerData& data = *PlayerData::CurrentData(world());
    const GameManager* gm = MetaServices::Of(world()).gameManager;
    std::vector<int> stored;
    if (const Strat_Player* player = Strat_Player::Instance(world()); player && gm)
        for (const Ref<Strat_Pickable>& unit : player->GetAllPickables()) {
            const Strat_Pickable* p = unit.get();
            if (!p) continue;
            for (size_t i = 0; i < gm->PlayerPickablesDatabase.size(); ++i) {
                const Strat_Pickable* entry = gm->PlayerPickablesDatabase[i].get();
                if (entry && entry->pickableInfo.uniqNameID == p->pickableInfo.uniqNameID) {
                    stored.push_back(int(i));
                    break;
                }
            }
        }
    data.SoldiersInBox = std::move(stored);
    data.SaveData();
}

// Without a player or a collector the earlier coin count stays, and the record is saved all the
// same.
void GameSceneManager::SaveMoney() {
    PlayerData& data = *PlayerData::CurrentData(world());
    if (const Strat_Player* player = Strat_Player::Instance(world()))
        if (const auto* collector = player->GetComponent<Strat_ResCollector>())
            data.CoinsInScene = collector->ResCount(Strat_ResEnum::gold);
    data.SaveData();
}

} // namespace strat
