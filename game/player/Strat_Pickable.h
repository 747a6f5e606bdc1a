#pragma once
// A unit the character can carry, or a vehicle it can drive. Walking into its trigger volume
// makes it the pick-up candidate (the first one touched stays it); Pickup shrinks the unit away
// into the character's carried list, Place brings it back at full size somewhere else, and a
// turret settles there. For a vehicle, Pickup gets the character in and Place gets it out.
//
// The pick and place animations step on physics ticks.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/level/IPickCandidate.h"
#include "game/player/PickableInfo.h"

namespace strat {

class HighlightOutlineController;
class IPlayerVehicle;
class Strat_BaseTurret;
class Strat_HealthController;
class Strat_Player;

class Strat_Pickable : public Component, public IPickCandidate {
public:
    static constexpr float kPlacedScale = 1.3f;

    PickableInfo pickableInfo;
    Event<Strat_Player&> OnPick; // after the unit was picked up (Picker)
    Event<Vec3> OnPlace;         // when it is put down (PlacePos)
    bool Picked = false;
    Ref<Strat_BaseTurret> MyTurret; // may be empty
    bool isVehicle = false;
    Ref<IPlayerVehicle> MyVehicle; // for vehicles
    Ref<HighlightOutlineController> highlight;
    RoutineId DisableCor = 0, PickCor = 0, PlaceCor = 0;

    void Pickup() override;
    void SetHighlighted(bool on) override;
    void Place(Vec3 Pos, Vec3 LookDir);
    // The driven vehicle died: it lets the character go on foot.
    void ReleaseVehicle();
    // Whether the unit (its turret or vehicle) may be picked now: no part, or a living one.
    bool Available() const;
    // The reach of the unit's turret (BaseRadius, HeightToRadius); false without one.
    bool TurretReach(float& baseRadius, float& heightToRadius) const;
    Vec3 placeTarget() const { return trpos; }

    void Reflect(Reflector& r) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisabled() override;

private:
    Routine DelayedDisable();
    Routine PickAnimCor();
    Routine PlaceAnimCor();
    void StopAll();
    bool IsCharacter(const Collider& other) const;
    Strat_HealthController* PartHealth() const;
    Vec3 trpos{0};
};

} // namespace strat
