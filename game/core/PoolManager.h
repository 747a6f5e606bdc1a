#pragma once
// One pool per pool key, each with a holder object "Pool:<key>" under "[POOLS]". The game has a
// single manager, owned by the game manager (GameManager::Instance()->PoolManager).
#include "game/core/Pool.h"
#include "game/core/PoolType.h"

#include <map>

namespace strat::ToolBox {

class PoolManager {
public:
    // Makes every pool and its holder (in the active scene).
    explicit PoolManager(World& world);

    std::map<int, Pool> pools; // pool key -> pool

    // A copy from the keyed pool; null for a null template.
    SceneObject* Spawn(PoolType key, const SceneObject* templ, const Vec3& position, const Quat& rotation,
                       SceneObject* parent = nullptr);
    // The copy's component of type T; null when the template is null or the copy has none.
    template <class T>
    T* Spawn(PoolType key, const SceneObject* templ, const Vec3& position, const Quat& rotation,
             SceneObject* parent = nullptr) {
        SceneObject* o = Spawn(key, templ, position, rotation, parent);
        return o ? o->GetComponent<T>() : nullptr;
    }
    void Despawn(PoolType key, SceneObject* obj);
    // For callers that do not know the key: only the pool that made the copy takes it back; the
    // others just deactivate it.
    void Despawn(SceneObject* obj);
    // The key of the pool that made the copy; false when no pool made it.
    bool KeyOf(const SceneObject& copy, PoolType& key) const;
    // Idle copies made in advance; the pool, or null after Dispose.
    Pool* PopulateWith(PoolType key, const SceneObject* templ, int amount);
    void Dispose();

private:
    Pool& AddPool(int key, bool reparent);
    Pool* Find(PoolType key);
    World* world_;
};

} // namespace strat::ToolBox
