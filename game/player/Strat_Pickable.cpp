/*
 * Moves a unit between the ground and the character's carried list, or the character in and out of
 * a vehicle. Trigger contacts offer the unit to the world's PickPlaceHud as candidate; Pickup then
 * registers it with the player and starts one routine that shrinks it and one that deactivates it,
 * while Place starts the routine that grows it back. Deactivation ends these routines, so a
 * carried unit has to be active again before Place is called.
 */
#include "game/player/Strat_Pickable.h"

#include "engine/core/ComponentType.h"

#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/player/HighlightOutlineController.h"
#include "game/player/IPlayerVehicle.h"
#include "game/player/PickPlaceHud.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_BaseTurret.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Pickable)

namespace {
// Where a unit waits out of sight while it grows back.
const Vec3 kOutOfSight{0, 25, -18};
} // namespace

void Strat_Pickable::Reflect(Reflector& r) {
    r("pickableInfo", pickableInfo)("MyTurret", MyTurret)("isVehicle", isVehicle)("MyVehicle", MyVehicle);
    r("highlight", highlight);
}

Strat_HealthController* Strat_Pickable::PartHealth() const {
    if (isVehicle || MyVehicle.object()) {
        const IPlayerVehicle* v = MyVehicle.get();
        return v ? v->VehicleHealth() : nullptr;
    }
    if (const Strat_BaseTurret* t = MyTurret.get()) return t->Owner.get();
    return nullptr;
}

bool Strat_Pickable::Available() const {
    if (!MyVehicle.object() && !MyTurret.object()) return true;
    // A part without a health controller counts as unavailable, just like one at zero health.
    const Strat_HealthController* hc = PartHealth();
    return hc && hc->PercentHealth() > 0;
}

bool Strat_Pickable::TurretReach(float& baseRadius, float& heightToRadius) const {
    const Strat_BaseTurret* t = MyTurret.get();
    if (!t) return false;
    baseRadius = t->BaseRadius;
    heightToRadius = t->HeightToRadius;
    return true;
}

bool Strat_Pickable::IsCharacter(const Collider& other) const {
    if (other.IsTrigger) return false;
    const Strat_Player* player = Strat_Player::Instance(world());
    return player && &other.object() == &player->object();
}

void Strat_Pickable::OnTriggerStay(Collider& other) {
    // Checked on each contact report, so a unit can take the candidate slot once it becomes free,
    // and gives it up when its part dies while the character still stands there.
    if (Picked || !IsCharacter(other)) return;
    PickPlaceHud& hud = PickPlaceHud::Of(world());
    if (Available()) {
        if (!hud.LastPickable()) hud.LastPickable(this);
    } else if (hud.LastPickable() == this) {
        hud.LastPickable(nullptr);
    }
}

void Strat_Pickable::OnTriggerExit(Collider& other) {
    // Also while picked: a vehicle the character left from outside its volume would otherwise
    // stay the candidate with no exit to come.
    if (!IsCharacter(other)) return;
    PickPlaceHud& hud = PickPlaceHud::Of(world());
    if (hud.LastPickable() == this) hud.LastPickable(nullptr);
}

void Strat_Pickable::StopAll() {
    for (RoutineId* id : {&DisableCor, &PickCor, &PlaceCor}) {
        if (*id) StopRoutine(*id);
        *id = 0;
    }
}

void Strat_Pickable::OnDisabled() {
    // Deactivation has ended the routines already; forget their handles.
    DisableCor = PickCor = PlaceCor = 0;
    PickPlaceHud& hud = PickPlaceHud::Of(world());
    if (hud.LastPickable() == this) hud.LastPickable(nullptr);
}

void Strat_Pickable::SetHighlighted(bool on) {
    HighlightOutlineController* h = highlight.get();
    if (!h) return;
    if (on)
        h->OnHighlight();
    else
        h->OffHiglight();
}

void Strat_Pickable::Pickup() {
    Strat_Player* player = Strat_Player::Instance(world());
    if (!player) return;
    if (isVehicle) {
        Picked = true;
        player->CurrentPicked = this;
        if (IPlayerVehicle* v = MyVehicle.get()) v->PlayerEnter();
        return;
    }
    // Registered while the unit still stands at its spot, because the panel reads that position as
    // the start of the flying icon.
    player->AddPickable(*this);
    if (DisableCor) StopRoutine(DisableCor);
    DisableCor = StartRoutine(DelayedDisable());
    // A placing animation still running would grow the scale that PickAnimCor shrinks.
    if (PlaceCor) StopRoutine(PlaceCor);
    PlaceCor = 0;
    if (PickCor) StopRoutine(PickCor);
    PickCor = StartRoutine(PickAnimCor());
    PickPlaceHud& hud = PickPlaceHud::Of(world());
    if (hud.LastPickable() == this) hud.LastPickable(nullptr);
    Picked = true;
    OnPick(*player);
}

void Strat_Pickable::Place(Vec3 Pos, Vec3 LookDir) {
    Strat_Player* player = Strat_Player::Instance(world());
    if (isVehicle) {
        Picked = false;
        if (player && player->CurrentPicked.get() == this) player->CurrentPicked = nullptr;
        if (IPlayerVehicle* v = MyVehicle.get()) v->PlayerExit();
        return;
    }
    // Only the horizontal part of the direction counts, so the unit stands upright; if nothing
    // horizontal is left, it keeps its old rotation.
    LookDir.y = 0;
    if (glm::dot(LookDir, LookDir) > 1e-10f) object().SetRotation(math::LookRotation(LookDir, {0, 1, 0}));
    object().SetPosition(kOutOfSight);
    trpos = Pos;
    // This also cancels a pending DelayedDisable, which would otherwise switch the unit off
    // shortly after it was put down again.
    StopAll();
    PlaceCor = StartRoutine(PlaceAnimCor());
    // Only this unit: the character may be driving a vehicle, which must stay its way out.
    if (player && player->CurrentPicked.get() == this) player->CurrentPicked = nullptr;
    Picked = false;
    OnPlace(Pos);
}

// Does the same bookkeeping as Place for a vehicle, but without calling PlayerExit on it.
void Strat_Pickable::ReleaseVehicle() {
    Picked = false;
    if (Strat_Player* player = Strat_Player::Instance(world()); player && player->CurrentPicked.get() == this)
        player->CurrentPicked = nullptr;
}

Routine Strat_Pickable::DelayedDisable() {
    co_await WaitSeconds{0.3f};
    DisableCor = 0;
    object().SetActive(false);
}

Routine Strat_Pickable::PickAnimCor() {
    for (;;) {
        const float s = object().localScale().x;
        if (!(s > 0)) break;
        object().SetLocalScale(Vec3(std::max(0.0f, s - 4 * world().time().fixedDeltaTime)));
        co_await WaitPhysicsTick{};
    }
    object().SetLocalScale(Vec3(0));
    PickCor = 0;
}

Routine Strat_Pickable::PlaceAnimCor() {
    for (;;) {
        // Growth starts from whatever scale is left: shrinking from 1.3 at 4 per second takes
        // about 0.325 s, so the 0.3 s of DelayedDisable can end it a little above zero.
        const float s = object().localScale().x;
        if (s < kPlacedScale) {
            object().SetLocalScale(Vec3(s + 4 * world().time().fixedDeltaTime));
        } else {
            object().SetLocalScale(Vec3(kPlacedScale));
            object().SetPosition(trpos);
        }
        // The unit stays at kOutOfSight while it grows, so this distance normally drops to zero
        // only in the step that moves it to trpos. The limit is squared: 0.01 means 0.1 units.
        const Vec3 d = object().position() - trpos;
        if (glm::dot(d, d) <= 0.01f) break;
        co_await WaitPhysicsTick{};
    }
    PlaceCor = 0;
    // Settling comes last, when the turret already has its final position and scale.
    if (Strat_BaseTurret* t = MyTurret.get()) t->Settle();
}

} // namespace strat
