#pragma once
// A vehicle the character drives. The character gets in through its pickable (the pick-up
// button) and out again with the place button; while inside, the joystick's move vector is the
// vehicle's Input. The vehicle speeds up toward where it is asked to go, turns faster the faster
// it runs (and harder the longer it stays far off course), slows for sharp turns and coasts to a
// stop without input. Its mounted turrets fight on their own.
//
// The driver is the world's character. Only the vehicle the character is in changes the
// character: a parked vehicle's death leaves the driving of another alone, and a character that
// died inside is stopped with the vehicle, never brought back on its feet.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/player/IPlayerVehicle.h"

#include <vector>

namespace strat {

class Animator;
class NavAgent;
class ParticleEffect;
class Strat_CariedTurret;
class Strat_HealthController;
class Strat_Pickable;
class Strat_Player;
struct Strat_DamageInstance;

class Strat_PlayerVehicle : public Component, public IPlayerVehicle {
public:
    Ref<Strat_HealthController> Owner;       // required: the vehicle's health
    Vec3 Input{0};                           // wanted direction of travel, up to 1 long; the driver writes it
    Ref<NavAgent> NMA;                       // required; moved by offsets, its own speeds set to 0
    Ref<Animator> Anmtr;                     // required: bool "Run", state "death"
    float MoveSpeed = 5;                     // top speed, units/s
    float LinearSpeedToAngularSpeed = 60;    // degrees/s of turn per unit/s of speed
    float CurrentSpeed = 0;                  // units/s along its forward axis
    float Acceleration = 4;                  // speed change per second, both ways
    std::vector<Ref<ParticleEffect>> TireFX; // play while it moves
    bool tfx = false;
    std::vector<Ref<Strat_CariedTurret>> MyTurrets; // empty: every turret below it, found at start
    Ref<SceneObject> PlayerPos;                     // the seat the driver sits at
    bool Driven = false;
    float angBns = 0; // turn bonus: 1 on course, growing by the frame time while off course
    // Where the driver steps out, in the vehicle's own frame (snapped to the mesh within 3).
    Vec3 ExitPoint{-1.8f, 0, 0};
    Ref<Strat_Pickable> MyPickable; // may be empty: the one on the vehicle's object

    static constexpr float kWrongWayDegrees = 50;
    static constexpr float kWrongWaySpeed = 0.6f; // top-speed factor while far off course
    static constexpr float kIdleInput2 = 0.3f;    // a squared input below this is no input

    // IPlayerVehicle: the character gets in (its agent off, hidden, seated) and out.
    void PlayerEnter() override;
    void PlayerExit() override;
    Strat_HealthController* VehicleHealth() const override { return Owner.get(); }

    void OnDeath(const Strat_DamageInstance& d);
    // One frame of driving toward trgDir.
    void MoveInDirection(Vec3 trgDir);

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    // The world's character when it is in this vehicle, else null.
    Strat_Player* Driver() const;
    void ShowRun(bool run);
    void PlayTires(bool on);

    int run_ = -1;                           // last "Run" written; -1: not yet
    std::vector<Strat_CariedTurret*> found_; // scratch for the start's turret search
};

} // namespace strat
