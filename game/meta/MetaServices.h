#pragma once
// The saved game and the launch singletons of one world: the current player and leveling
// records, the money of the current scene and the single game manager, loader and global
// canvas. Owned by the world, so two worlds never share a record and nothing outlives its world.
#include "engine/core/Event.h"
#include "engine/core/World.h"

#include <memory>

namespace strat {

class PlayerData;
struct LevelingData;
class GameManager;
class ScenesLoader;
class UI_GlobalCanvas;
class StatsWindow;

class MetaServices final : public WorldSystem {
public:
    MetaServices();
    ~MetaServices() override;

    static MetaServices& Of(World& world) { return world.System<MetaServices>(); }
    // The running world's services; the game always runs inside a world.
    static MetaServices& Current();

    std::unique_ptr<PlayerData> currData;   // empty until loaded
    std::shared_ptr<LevelingData> leveling; // never empty
    // After a load or a reset installed another leveling record (listeners of the old one are
    // gone with it; the stats window subscribes again).
    Event<> levelingReplaced;
    float tempMoney = 0;                  // TemporaryMoney.TempMoney
    GameManager* gameManager = nullptr;   // cleared when it is destroyed
    ScenesLoader* scenesLoader = nullptr; // cleared when it is destroyed
    Ref<UI_GlobalCanvas> globalCanvas;    // cached lookup
    Ref<StatsWindow> statsWindow;         // StatsWindow.Instance: the last one created
};

} // namespace strat
