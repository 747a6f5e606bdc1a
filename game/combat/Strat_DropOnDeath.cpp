/*
 * Listens for the watched actor's death and then goes through the drop groups: each one draws
 * against its chance, draws a count, and places that many copies around the actor. Every copy is
 * either spawned from a pool or instantiated in the world, depending on its template.
 */
#include "game/combat/Strat_DropOnDeath.h"

#include "engine/core/ComponentType.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/Extensions.h"
#include "game/core/IPoolable.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_DropOnDeath)

namespace {
// Far more than any designer would drop at once; keeps a broken range from flooding the scene.
constexpr int kMaxPerGroup = 200;
} // namespace

void Strat_DropOnDeath::CheckContent(std::vector<FieldFault>& faults) const {
    if (!MyChar) faults.push_back({"MyChar", "a drop needs the health controller it watches"});
    for (size_t i = 0; i < Drops.size(); ++i)
        if (!Drops[i].Template)
            faults.push_back(
                {"Drops[" + std::to_string(i) + "].Template", "a drop group needs its template"});
}

void Strat_DropOnDeath::OnStart() {
    if (Strat_HealthController* hc = MyChar.get()) {
        Ref<Strat_DropOnDeath> self(this);
        hc->OnDeath.Add([self](const Strat_DamageInstance& d) {
            if (Strat_DropOnDeath* s = self.get()) s->OnDeath(d);
        });
    }
}

int Strat_DropOnDeath::DrawCount(Vec2 minMax, float r01) {
    const float lo = std::min(minMax.x, minMax.y), hi = std::max(minMax.x, minMax.y);
    // With a range of 1 to 3, draws of 0.25 and 0.75 give 1.5 and 2.5, which both round to 2, so
    // the two ends come up less often than the middle. A reversed range works the same, as the
    // bounds are sorted first.
    const float c = std::nearbyint(lo + (hi - lo) * r01); // the default rounding: halves to even
    // The negated test also catches a NaN, which must not reach the integer cast; the cap below is
    // applied while still in float for the same reason.
    if (!(c > 0)) return 0;
    return static_cast<int>(std::min(c, float(kMaxPerGroup)));
}

void Strat_DropOnDeath::OnDeath(const Strat_DamageInstance&) {
    Random& rng = Extensions::Rng();
    const SceneObject* actor = MyChar ? &MyChar->object() : &object();
    const Vec3 at = actor->position();
    for (const DropGroup& g : Drops) {
        if (!ChancePasses(g.Chance, rng.Range(0.0f, 1.0f))) continue;
        const int n = DrawCount(g.MinMaxCount, rng.Range(0.0f, 1.0f));
        const SceneObject* templ = g.Template.get();
        if (!templ) continue;
        for (int i = 0; i < n; ++i) {
            const float a = rng.Range(-1.0f, 1.0f);
            const float b = rng.Range(-1.0f, 1.0f);
            // Each axis is drawn on its own, so copies fill a square: with DropRad 1 a corner lies
            // about 1.41 from the actor.
            DropOne(*templ, at + Vec3(a * DropRad, 0, b * DropRad));
        }
    }
}

void Strat_DropOnDeath::DropOne(const SceneObject& templ, const Vec3& where) {
    const Vec3 away = where - (MyChar ? MyChar->object().position() : object().position());
    // Dropped right on the actor there is nothing to face away from: the template's own turn.
    const Quat rot = glm::length(away) > 1e-5f ? math::LookRotation(away) : templ.localRotation();
    GameManager* gm = GameManager::Instance();
    ToolBox::PoolManager* pools = gm ? gm->PoolManager.get() : nullptr;
    // Pooling needs both a pool manager and an IPoolable on the template's root.
    if (pools && templ.GetComponent<ToolBox::IPoolable>()) {
        pools->Spawn(ToolBox::PoolType::Entities, &templ, where, rot);
        return;
    }
    world().Instantiate(templ, where, rot);
}

} // namespace strat
