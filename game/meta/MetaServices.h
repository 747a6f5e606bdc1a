#pragma once
// The saved game and the launch singletons of one world: the current player and leveling
// records, the money of the current scene and the single game manager, loader and global
// canvas. Owned by the world, so two worlds never share a record and nothing outlives its world.
#include "engine/core/World.h"

#include <memory>

namespace strat {

class PlayerData;
struct LevelingData;
class GameManager;
class ScenesLoader;
class UI_GlobalCanvas;

class MetaServices final : public WorldSystem {
public:
    MetaServices();
    ~MetaServices() override;

    static MetaServices& Of(World& world) { return world.System<MetaServices>(); }
    // The running world's services; the game always runs inside a world.
    static MetaServices& Current();

    std::unique_ptr<PlayerData> currData;   // empty until loaded
    std::shared_ptr<LevelingData> leveling; // never empty
    float tempMoney = 0;                    // TemporaryMoney.TempMoney
    GameManager* gameManager = nullptr;     // cleared when it is destroyed
    ScenesLoader* scenesLoader = nullptr;   // cleared when it is destroyed
    Ref<UI_GlobalCanvas> globalCanvas;      // cached lookup
};

} // namespace strat
