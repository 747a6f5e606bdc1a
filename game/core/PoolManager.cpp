/*
 * Routes spawns and returns to one pool per key. The constructor builds a pool for each listed
 * key, and the calls then look it up through Find. Dispose empties the map, after which Spawn
 * gives null and Despawn leaves the object untouched.
 */
#include "game/core/PoolManager.h"

namespace strat::ToolBox {

PoolManager::PoolManager(World& world) : world_(&world) {
    for (PoolType key : kAllPoolTypes) AddPool(static_cast<int>(key), true);
}

Pool& PoolManager::AddPool(int key, bool reparent) {
    // A known key returns its pool as it is, without a second holder.
    if (auto it = pools.find(key); it != pools.end()) return it->second;
    Pool& pool = pools.emplace(key, Pool(*world_)).first->second;
    if (!reparent) return pool;
    SceneObject* root = world_->FindObject("[POOLS]");
    if (!root) root = world_->CreateObject("[POOLS]");
    auto names = EnumNames(PoolType{});
    // The key doubles as an index into the enum names; one outside them is written as its number.
    const std::string keyName =
        key >= 0 && size_t(key) < names.size() ? std::string(names[size_t(key)]) : std::to_string(key);
    SceneObject* holder = world_->CreateObject("Pool:" + keyName, root);
    holder->SetKeepChildOrder(false); // idle copies come and go by the thousand; their order is no one's
    pool.SetParent(holder);
    return pool;
}

Pool* PoolManager::Find(PoolType key) {
    auto it = pools.find(static_cast<int>(key));
    return it == pools.end() ? nullptr : &it->second;
}

SceneObject* PoolManager::Spawn(PoolType key, const SceneObject* templ, const Vec3& position,
                                const Quat& rotation, SceneObject* parent) {
    if (!templ) return nullptr;
    Pool* pool = Find(key);
    return pool ? pool->Spawn(templ, position, rotation, parent) : nullptr;
}

void PoolManager::Despawn(PoolType key, SceneObject* obj) {
    if (Pool* pool = Find(key)) pool->Despawn(obj);
}

void PoolManager::Despawn(SceneObject* obj) {
    // The key is unknown, so each pool is tried, and the records inside Pool decide which one
    // queues the object.
    for (PoolType key : kAllPoolTypes) Despawn(key, obj);
}

bool PoolManager::KeyOf(const SceneObject& copy, PoolType& key) const {
    // Relies on cachedIds, which keeps a copy's id whether it is out or idle. When nothing
    // matches, key is left unchanged.
    for (const auto& [k, pool] : pools)
        if (pool.cachedIds.count(copy.instanceId())) {
            key = static_cast<PoolType>(k);
            return true;
        }
    return false;
}

Pool* PoolManager::PopulateWith(PoolType key, const SceneObject* templ, int amount) {
    Pool* pool = Find(key);
    // A null template makes no copies, yet the pool is still returned.
    if (pool) pool->PopulateWith(templ, amount);
    return pool;
}

void PoolManager::Dispose() {
    for (auto& [key, pool] : pools) pool.Dispose();
    pools.clear();
}

} // namespace strat::ToolBox
