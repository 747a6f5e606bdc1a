#include "game/combat/ExplosionGroundScorch.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/core/Extensions.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(ExplosionGroundScorch)

void ExplosionGroundScorch::Reflect(Reflector& r) { r("lifeTime", lifeTime)("decals", decals)("anim", anim); }

void ExplosionGroundScorch::OnCreate() {
    // Read once: angles read back from a turned decal would carry the last turn along (at a
    // pitch of 90 degrees the turn about Z reads back as one about Y).
    baseAngles_.clear();
    for (const Ref<SceneObject>& d : decals) baseAngles_.push_back(d ? d->localEulerAngles() : Vec3(0));
}

void ExplosionGroundScorch::OnEnabled() {
    age_ = 0;
    hidden_ = false;
    DrawDecals();
}

void ExplosionGroundScorch::DrawDecals() {
    // Last use's marks go first, whichever they were.
    for (const Ref<SceneObject>& d : decals)
        if (SceneObject* o = d.get()) o->SetActive(false);
    if (decals.empty()) return;
    Random& rng = Extensions::Rng();
    const int count = rng.Range(1, 4);
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(rng.Range(0, static_cast<int>(decals.size())));
        SceneObject* d = decals[k].get();
        if (!d) continue;
        Vec3 e = k < baseAngles_.size() ? baseAngles_[k] : d->localEulerAngles();
        e.z = rng.Range(0.0f, 360.0f);
        if (e.z >= 360) e.z = 0; // the range includes its end; [0, 360) is a turn
        d->SetLocalEulerAngles(e);
        // Marks lie on the ground, also under a blast that went off in the air.
        Vec3 at = d->position();
        at.y = 0;
        d->SetPosition(at);
        d->SetActive(true);
    }
}

void ExplosionGroundScorch::OnTick() {
    if (!(lifeTime > 0)) return;
    age_ += world().time().deltaTime;
    if (!hidden_ && age_ >= lifeTime) {
        hidden_ = true;
        if (Animator* a = anim.get()) a->SetTrigger("hide");
    }
    if (hidden_ && age_ >= lifeTime + kHideSeconds) {
        GameManager* gm = GameManager::Instance();
        if (gm && gm->PoolManager)
            gm->PoolManager->Despawn(&object());
        else
            object().SetActive(false);
    }
}

} // namespace strat
