#include "game/level/Strat_HealOnEndWave.h"

#include "game/combat/Strat_HealthController.h"
#include "game/level/EnemySpawner.h"
#include "game/level/Strat_WaveSystem.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_HealOnEndWave)

namespace {
struct HealHub : WorldSystem {
    Ref<Strat_HealOnEndWave> instance;
};
} // namespace

Strat_HealOnEndWave* Strat_HealOnEndWave::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

Strat_HealOnEndWave* Strat_HealOnEndWave::Instance(World& world) {
    HealHub& hub = world.System<HealHub>();
    if (Strat_HealOnEndWave* h = hub.instance.get(); h && !h->destroyQueued() && !h->object().destroyQueued())
        return h;
    hub.instance = world.FindComponent<Strat_HealOnEndWave>();
    return hub.instance.get();
}

void Strat_HealOnEndWave::OnEnabled() {
    // The hook looks the hub up when a wave ends, so it never outlives the hub it would call.
    World* w = &world();
    Strat_WaveSystem::HubWaveEnded(*w) = [w] {
        if (Strat_HealOnEndWave* hub = Instance(*w)) hub->WaveEnded();
    };
}

} // namespace strat
