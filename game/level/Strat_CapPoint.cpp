/*
 * Keeps a list of opposing units inside the trigger and turns its size into progress between 0 and
 * 1. The trigger callbacks maintain the list; OnTick prunes it, then fills or decays the progress.
 */
#include "game/level/Strat_CapPoint.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/level/FlagScript.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_CapPoint)

void Strat_CapPoint::Reflect(Reflector& r) {
    r("MyTeam", MyTeam)("CapSpeedPerUnit", CapSpeedPerUnit)("CapSpeedMax", CapSpeedMax);
    r("CapProggress", CapProggress)("CapDegradation", CapDegradation)("_degTmr", _degTmr);
}

void Strat_CapPoint::OnTriggerEnter(Collider& other) {
    if (other.IsTrigger) return;
    auto* hc = other.GetComponent<Strat_HealthController>();
    if (!hc || hc->Team == MyTeam) return;
    // A unit with several solid colliders can enter more than once but must count once.
    if (std::find(EnemiesInArea.begin(), EnemiesInArea.end(), Ref<Strat_HealthController>(hc)) ==
        EnemiesInArea.end())
        EnemiesInArea.emplace_back(hc);
}

void Strat_CapPoint::OnTriggerExit(Collider& other) {
    if (other.IsTrigger) return;
    if (auto* hc = other.GetComponent<Strat_HealthController>())
        std::erase(EnemiesInArea, Ref<Strat_HealthController>(hc));
}

void Strat_CapPoint::OnDisabled() { EnemiesInArea.clear(); }

void Strat_CapPoint::OnTick() {
    // Units that die or are switched off inside are dropped here, without relying on an exit
    // callback.
    std::erase_if(EnemiesInArea,
                  [](const Ref<Strat_HealthController>& u) { return !FlagScript::Present(u.get()); });
    const int n = int(EnemiesInArea.size());
    const float dt = world().time().deltaTime;
    if (n > 0) {
        _degTmr = kHoldSeconds;
        // With the defaults, 3 units give 0.03 per second; 15 would give 0.15 and are held to 0.1,
        // a full capture in 10 s.
        const float speed = std::min(CapSpeedPerUnit * float(n), CapSpeedMax);
        CapProggress = std::min(1.0f, CapProggress + speed * dt);
        return;
    }
    _degTmr -= dt;
    if (_degTmr <= 0) CapProggress = std::max(0.0f, CapProggress - CapDegradation * dt);
}

} // namespace strat
