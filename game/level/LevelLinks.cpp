/*
 * Keeps one list per kind of level part, in order of arrival. Components are appended as they go
 * live and removed as they go dormant, and each getter reads its list from the back. When the
 * newest part goes dormant, the one before it becomes current again without further work.
 */
#include "game/level/LevelLinks.h"

#include "game/level/ILevelCharacter.h"
#include "game/level/ILevelCheckpoint.h"
#include "game/level/IWaveProgress.h"
#include "game/level/Strat_LevelManager.h"

#include <algorithm>

namespace strat {

namespace {
// Also clears out entries whose component no longer exists.
void Drop(std::vector<Ref<Component>>& list, Component& c) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<Component>& r) { return !r || r.get() == &c; }),
               list.end());
}
template <class T>
T* Newest(const std::vector<Ref<Component>>& list) {
    // Counts down without underflow: the index is tested before it is decremented, so an empty
    // list skips the loop. Dead entries are stepped over.
    for (size_t i = list.size(); i-- > 0;)
        if (Component* c = list[i].get()) return detail::Cast<T>(c);
    return nullptr;
}
} // namespace

IWaveProgress* LevelLinks::waves() const { return Newest<IWaveProgress>(waves_); }
ILevelCharacter* LevelLinks::character() const { return Newest<ILevelCharacter>(characters_); }
ILevelCheckpoint* LevelLinks::checkpoint() const { return Newest<ILevelCheckpoint>(checkpoints_); }
Strat_LevelManager* LevelLinks::levelManager() const { return Newest<Strat_LevelManager>(managers_); }

// Made on first use, perhaps after the scene's parts went live: they are found once here.
void LevelLinks::OnAttached() {
    // Parts found here are listed in the order of the scene walk, which need not be the order they
    // went live.
    world().ForEachObject([this](SceneObject& o) {
        if (o.isTemplate() || o.destroyQueued() || !o.activeInTree()) return;
        for (const auto& c : o.components())
            if (c->activeAndEnabled() && !c->destroyQueued()) OnComponentLive(*c);
    });
}

// The tests are independent, so a component that implements several interfaces enters several
// lists. The dormant handler must mirror them.
void LevelLinks::OnComponentLive(Component& c) {
    if (c.object().isTemplate()) return;
    if (detail::Cast<IWaveProgress>(&c)) waves_.emplace_back(&c);
    if (detail::Cast<ILevelCharacter>(&c)) characters_.emplace_back(&c);
    if (detail::Cast<ILevelCheckpoint>(&c)) checkpoints_.emplace_back(&c);
    if (detail::Cast<Strat_LevelManager>(&c)) managers_.emplace_back(&c);
}

void LevelLinks::OnComponentDormant(Component& c) {
    if (detail::Cast<IWaveProgress>(&c)) Drop(waves_, c);
    if (detail::Cast<ILevelCharacter>(&c)) Drop(characters_, c);
    if (detail::Cast<ILevelCheckpoint>(&c)) Drop(checkpoints_, c);
    if (detail::Cast<Strat_LevelManager>(&c)) Drop(managers_, c);
}

} // namespace strat
