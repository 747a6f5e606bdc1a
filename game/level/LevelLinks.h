#pragma once
// The level's parts the HUD talks to, kept per world as they go live and dormant, so that the
// HUD finds the current wave system, the character and the scene manager without scanning the
// scene. With several live, the newest is the current one (a region's wave system takes over
// from the last one when it starts).
#include "engine/core/World.h"

#include <vector>

namespace strat {

class IWaveProgress;
class ILevelCharacter;
class ILevelCheckpoint;
class Strat_LevelManager;

class LevelLinks final : public WorldSystem {
public:
    static LevelLinks& Of(World& world) { return world.System<LevelLinks>(); }

    IWaveProgress* waves() const;
    ILevelCharacter* character() const;
    ILevelCheckpoint* checkpoint() const;
    Strat_LevelManager* levelManager() const;

    void OnAttached() override;
    void OnComponentLive(Component& c) override;
    void OnComponentDormant(Component& c) override;

private:
    std::vector<Ref<Component>> waves_, characters_, checkpoints_, managers_;
};

} // namespace strat
