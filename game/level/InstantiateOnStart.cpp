/*
 * Starts a routine that waits, then makes one copy of the template, through the pool manager when
 * there is one and directly in the world otherwise.
 */
#include "game/level/InstantiateOnStart.h"

#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(InstantiateOnStart)

void InstantiateOnStart::Reflect(Reflector& r) { r("m_Template", m_Template); }

void InstantiateOnStart::CheckContent(std::vector<FieldFault>& faults) const {
    if (!m_Template) faults.push_back({"m_Template", "names no template"});
}

void InstantiateOnStart::OnStart() { StartRoutine(SpawnCor()); }

Routine InstantiateOnStart::SpawnCor() {
    co_await WaitEndOfFrame{};
    co_await WaitEndOfFrame{};
    // Read after the waits, since the template may have gone in the meantime.
    const SceneObject* templ = m_Template.get();
    if (!templ) co_return;
    const Vec3 own = object().position();
    // An object at (3, 5, 2) puts its copy at (3, 0.01, 2).
    const Vec3 at(own.x, 0.01f, own.z);
    SceneObject* copy = nullptr;
    GameManager* gm = GameManager::Instance();
    if (gm && gm->PoolManager)
        copy = gm->PoolManager->Spawn(ToolBox::PoolType::Entities, templ, at, templ->rotation());
    else
        copy = world().Instantiate(*templ, at, templ->rotation());
    // Either way of spawning ends at scale 1, whatever the template's scale.
    if (copy) copy->SetLocalScale(Vec3(1));
}

} // namespace strat
