/*
 * Keeps resource stocks in a list parallel to the descriptors. The string overloads turn the id
 * into an index through IdFromString and call the int ones, which check it with Known before Stock
 * touches the list. The manager itself is found through a per-world cache.
 */
#include "game/economy/PlayerResourcesManager.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"

#include <climits>

namespace strat {

STRAT_REGISTER_COMPONENT(PlayerResourcesManager)

namespace {
struct ResourcesState : WorldSystem {
    Ref<PlayerResourcesManager> instance;
};
} // namespace

PlayerResourcesManager* PlayerResourcesManager::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

PlayerResourcesManager* PlayerResourcesManager::Instance(World& world) {
    ResourcesState& s = world.System<ResourcesState>();
    // A manager queued for destruction is passed over and the world searched again.
    if (PlayerResourcesManager* m = s.instance.get();
        m && !m->destroyQueued() && !m->object().destroyQueued())
        return m;
    s.instance = world.FindComponent<PlayerResourcesManager>();
    return s.instance.get();
}

void PlayerResourcesManager::Reflect(Reflector& r) {
    r("ResourcesDescriptors", ResourcesDescriptors)("ResourcesInPosession", ResourcesInPosession);
}

// Sets every stock to 0, so whatever was held is lost.
void PlayerResourcesManager::InitRes() { ResourcesInPosession.assign(ResourcesDescriptors.size(), 0); }

// Exact, case-sensitive match; the first of duplicate ids wins. The -1 for an unknown id fails
// Known, so the int overloads refuse it.
int PlayerResourcesManager::IdFromString(std::string_view id) const {
    for (size_t i = 0; i < ResourcesDescriptors.size(); ++i)
        if (ResourcesDescriptors[i].stringID == id) return static_cast<int>(i);
    return -1;
}

// The id must have passed Known, as nothing is checked here. The reference holds only until the
// list is next resized.
int& PlayerResourcesManager::Stock(int id) {
    if (ResourcesInPosession.size() < ResourcesDescriptors.size())
        ResourcesInPosession.resize(ResourcesDescriptors.size(), 0);
    return ResourcesInPosession[static_cast<size_t>(id)];
}

void PlayerResourcesManager::AddRes(std::string_view id, int count) { AddRes(IdFromString(id), count); }

void PlayerResourcesManager::AddRes(int id, int count) {
    if (!Known(id) || count < 0) return;
    int& stock = Stock(id);
    // Compares before adding because int overflow is undefined: with the stock 5 below INT_MAX,
    // adding 10 stops at INT_MAX.
    stock = stock > INT_MAX - count ? INT_MAX : stock + count;
}

int PlayerResourcesManager::GetRes(int id) const {
    // -1 means unknown; a known resource whose entry doesn't exist yet reads 0.
    if (!Known(id)) return -1;
    return static_cast<size_t>(id) < ResourcesInPosession.size()
               ? ResourcesInPosession[static_cast<size_t>(id)]
               : 0;
}

int PlayerResourcesManager::GetRes(std::string_view id) const { return GetRes(IdFromString(id)); }

bool PlayerResourcesManager::DeductRes(int id, int count) {
    if (!Known(id) || count < 0) return false;
    int& stock = Stock(id);
    if (stock < count) return false; // nothing taken: the stock stays as it was
    stock -= count;
    return true;
}

bool PlayerResourcesManager::DeductRes(std::string_view id, int count) {
    return DeductRes(IdFromString(id), count);
}

} // namespace strat
