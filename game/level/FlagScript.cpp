/*
 * Trigger events keep a list of the player's units in the zone, and each tick turns that list into
 * the capture progress, cap. While the list has units, cap grows and the enemy flag sinks; at 1
 * the region changes hands. From then on the same cap runs back to 0 and carries the player's flag
 * up, whoever stands there.
 */
#include "game/level/FlagScript.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/SoundsManager.h"
#include "game/level/Region.h"
#include "game/level/RoadLine.h"

#include <fmt/format.h>

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(FlagScript)

bool FlagScript::Present(const Strat_HealthController* hc) {
    if (!hc || hc->destroyQueued() || !hc->activeAndEnabled() || hc->PercentHealth() <= 0) return false;
    // The main collider decides when it is set: if it is off, the unit does not count even if
    // another collider is on. The object's own collider is looked up only when none is set.
    const Collider* c = hc->MainCollider.get();
    if (!c) c = hc->GetComponent<Collider>();
    return c && c->activeAndEnabled();
}

void FlagScript::Reflect(Reflector& r) {
    r("EnemyFlag", EnemyFlag)("PlayerFlag", PlayerFlag)("UpPos", UpPos)("DownPos", DownPos)("cap", cap);
    r("CaptureSpeed", CaptureSpeed)("Captured", Captured)("EnemyObjects", EnemyObjects);
    r("PlayerObjects", PlayerObjects)("roadLine", roadLine)("nextRegionNum", nextRegionNum)("MyRegion",
                                                                                            MyRegion);
}

void FlagScript::CheckContent(std::vector<FieldFault>& faults) const {
    // One fault is reported for the pair; with both ends missing it names UpPos.
    if (!UpPos || !DownPos)
        faults.push_back({UpPos ? "DownPos" : "UpPos", "names no object: the flag has no pole"});
    if (const RoadLine* road = roadLine.get())
        if (std::string why = road->RedFault(nextRegionNum); !why.empty())
            faults.push_back(
                {"nextRegionNum", fmt::format("the red line {} cannot be drawn: {}", nextRegionNum, why)});
}

void FlagScript::OnTriggerEnter(Collider& other) {
    if (other.IsTrigger) return;
    auto* hc = other.GetComponent<Strat_HealthController>();
    if (!hc || hc->Team != 0) return;
    // A unit is listed once, however many times it enters.
    if (std::find(PlayerUnits.begin(), PlayerUnits.end(), Ref<Strat_HealthController>(hc)) !=
        PlayerUnits.end())
        return;
    PlayerUnits.emplace_back(hc);
}

void FlagScript::OnTriggerExit(Collider& other) {
    if (other.IsTrigger) return;
    auto* hc = other.GetComponent<Strat_HealthController>();
    if (!hc || hc->Team != 0) return;
    std::erase(PlayerUnits, Ref<Strat_HealthController>(hc));
}

// Switched off, the volume hears every unit enter again when it comes back.
void FlagScript::OnDisabled() { PlayerUnits.clear(); }

void FlagScript::Place(SceneObject* flag) {
    const SceneObject* up = UpPos.get();
    const SceneObject* down = DownPos.get();
    if (!flag || !up || !down) return;
    // With the upper end at height 4, the lower at 0 and cap 0.25, the flag hangs at 4 - 4 * 0.25
    // = 3. The clamp keeps it on the pole when a tick carries cap past 1.
    flag->SetPosition(up->position() + (down->position() - up->position()) * std::clamp(cap, 0.0f, 1.0f));
}

void FlagScript::OnTick() {
    // This must precede the empty check, or a dead unit would go on capturing. A unit dropped here
    // is listed again through a new OnTriggerEnter.
    std::erase_if(PlayerUnits, [](const Ref<Strat_HealthController>& u) { return !Present(u.get()); });
    const float dt = world().time().deltaTime;
    if (Captured) {
        cap = std::max(0.0f, cap - CaptureSpeed * dt);
        Place(PlayerFlag.get());
        return;
    }
    if (PlayerUnits.empty()) {
        cap = std::max(0.0f, cap - CaptureSpeed * dt); // the enemy flag stays where it was drawn
        return;
    }
    cap += CaptureSpeed * dt;
    Place(EnemyFlag.get());
    if (cap >= 1) Capture();
}

void FlagScript::Capture() {
    // Removes the last tick's overshoot, so the player's flag starts its rise from exactly the
    // bottom.
    cap = 1;
    // Sends later ticks into the rising branch, so the capture is not repeated.
    Captured = true;
    SoundsManager::CreateSoundOnCamera("fx:regionCapture", 3, true);
    if (SceneObject* f = EnemyFlag.get()) f->SetActive(false);
    if (SceneObject* f = PlayerFlag.get()) f->SetActive(true);
    for (const Ref<SceneObject>& o : EnemyObjects)
        if (SceneObject* obj = o.get()) obj->SetActive(false);
    // Runs after the enemy list, so an object named in both ends up active.
    for (const Ref<SceneObject>& o : PlayerObjects)
        if (SceneObject* obj = o.get()) obj->SetActive(true);
    if (RoadLine* road = roadLine.get()) road->SetRedLine(nextRegionNum);
    if (Region* region = MyRegion.get()) region->RegionCaptured();
}

} // namespace strat
