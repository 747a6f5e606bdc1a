#pragma once
// What the sound manager keeps for one world: the list of playing emitters, the cached manager
// and camera, and the idle emitter objects and records that the next sounds reuse, so a sound
// played in steady play allocates nothing. Idle emitters wait inactive under "[SOUNDS]", which
// is kept across scene loads; a sound that ends by itself is carried over a load to its end
// (a button's click that opens the next level).
#include "engine/core/World.h"
#include "game/core/SoundsManager.h"

#include <cstdint>
#include <vector>

namespace strat {

class SoundsState : public WorldSystem {
public:
    std::vector<SoundsManager::EmitterPtr> sounds; // every emitter not yet removed
    Ref<SceneObject> lastCamera;
    Ref<SoundsManager> instance;

    // An emitter object made from the template, inactive, under the holder; null when the
    // template has no AudioSource.
    SceneObject* TakeEmitter(const SceneObject& templ);
    // Stops the emitter and parks it for reuse; the record's object and source read empty after.
    void Release(SoundsManager::SoundEmitter& e);
    // A record to fill: a spare one nobody holds any more, or a new one.
    SoundsManager::EmitterPtr TakeRecord();
    // Called for every record leaving `sounds`.
    void Recycle(SoundsManager::EmitterPtr&& record);

    size_t idleCount() const { return idle_.size(); }
    void OnBeforeSceneUnload(int scene) override;

private:
    SceneObject* Holder();
    struct Idle {
        Ref<SceneObject> object;
        uint64_t templateId = 0;
    };
    std::vector<Idle> idle_;
    std::vector<SoundsManager::EmitterPtr> spare_;
    Ref<SceneObject> holder_;
};

} // namespace strat
