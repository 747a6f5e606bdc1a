#include "game/core/SoundsState.h"

#include "engine/audio/AudioSource.h"

namespace strat {

SceneObject* SoundsState::Holder() {
    SceneObject* h = holder_.get();
    if (h && !h->destroyQueued()) return h;
    h = world().CreateObject("[SOUNDS]");
    world().KeepAcrossLoads(h);
    holder_ = h;
    return h;
}

SceneObject* SoundsState::TakeEmitter(const SceneObject& templ) {
    const uint64_t id = templ.instanceId();
    for (size_t i = idle_.size(); i-- > 0;) {
        if (idle_[i].templateId != id) continue;
        SceneObject* o = idle_[i].object.get();
        idle_.erase(idle_.begin() + static_cast<long>(i)); // no allocation: elements move down
        if (o && !o->destroyQueued()) return o;
    }
    // Made under the kept holder, so that a copy moved to the root stays out of level scenes.
    SceneObject* holder = Holder();
    SceneObject* o = world().Instantiate(templ, holder);
    o->SetActive(false);
    return o;
}

void SoundsState::Release(SoundsManager::SoundEmitter& e) {
    SceneObject* o = e.GO.get();
    e.GO = nullptr;
    e.AS = nullptr;
    if (!o || o->destroyQueued()) return;
    o->SetActive(false); // stops the source
    SceneObject* holder = Holder();
    o->SetParent(holder, false);
    idle_.push_back({Ref<SceneObject>(o), e.templateId});
}

SoundsManager::EmitterPtr SoundsState::TakeRecord() {
    if (spare_.empty()) return std::make_shared<SoundsManager::SoundEmitter>();
    SoundsManager::EmitterPtr r = std::move(spare_.back());
    spare_.pop_back();
    *r = SoundsManager::SoundEmitter{};
    return r;
}

void SoundsState::Recycle(SoundsManager::EmitterPtr&& record) {
    // A record a caller still holds stays theirs: it keeps telling them the sound is over.
    if (record && record.use_count() == 1) spare_.push_back(std::move(record));
    record.reset();
}

void SoundsState::OnBeforeSceneUnload(int) {
    // Every scene but the kept one goes. A sound that ends by itself plays on to its end from
    // the holder; one that would never end (a unit's walk loop) goes back with its scene.
    for (const SoundsManager::EmitterPtr& r : sounds) {
        SoundsManager::SoundEmitter& e = *r;
        SceneObject* o = e.GO.get();
        if (!o || o->destroyQueued() || o->scene() < 0) continue;
        const AudioSource* source = e.AS.get();
        const bool ends = (e.lifespan > 0 || e.KillOnSoundEnd) && source && !source->Loop;
        if (ends)
            o->SetParent(Holder(), true);
        else
            Release(e);
    }
}

} // namespace strat
