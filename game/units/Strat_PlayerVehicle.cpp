/*
 * Lets the character drive a vehicle whose navigation agent is only pushed by offsets. PlayerEnter
 * installs Drive as the character's link; Drive writes Input, and OnTick turns Input into speed,
 * heading and a push of the agent. The character's CurrentVehicle decides who is driving, while
 * Driven only records that someone got in here, so code that changes the character goes through
 * Driver() first. Death and a normal exit both end in PlayerExit.
 */
#include "game/units/Strat_PlayerVehicle.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/render/ParticleEffect.h"
#include "game/combat/Strat_HealthController.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_CariedTurret.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PlayerVehicle)

namespace {

// The character's part of driving: sit in the seat and hand the move vector over. Whichever
// vehicle the character is in answers, so every vehicle installs the same link.
void Drive(Strat_Player& player, Vec3 move) {
    Strat_PlayerVehicle* v = player.CurrentVehicle.get();
    if (!v) return;
    if (const SceneObject* seat = v->PlayerPos.get()) player.object().SetPosition(seat->position());
    // Input keeps its value until it is written again, which is why PlayerExit and OnTick clear it
    // themselves.
    v->Input = move;
}

// A missing controller counts as dead, so a vehicle without Owner never drives.
bool Alive(const Strat_HealthController* hc) { return hc && hc->PercentHealth() > 0; }

} // namespace

void Strat_PlayerVehicle::Reflect(Reflector& r) {
    r("Owner", Owner)("Input", Input)("NMA", NMA)("Anmtr", Anmtr)("MoveSpeed", MoveSpeed);
    r("LinearSpeedToAngularSpeed", LinearSpeedToAngularSpeed)("CurrentSpeed", CurrentSpeed);
    r("Acceleration", Acceleration)("TireFX", TireFX)("tfx", tfx)("MyTurrets", MyTurrets);
    r("PlayerPos", PlayerPos)("Driven", Driven)("angBns", angBns)("ExitPoint", ExitPoint);
    r("MyPickable", MyPickable);
}

void Strat_PlayerVehicle::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Owner) faults.push_back({"Owner", "a vehicle needs its health controller"});
    if (!NMA) faults.push_back({"NMA", "a vehicle moves by its navigation agent"});
    if (!Anmtr) faults.push_back({"Anmtr", "a vehicle plays its death on its animator"});
    if (!PlayerPos) faults.push_back({"PlayerPos", "a vehicle needs a seat for its driver"});
}

void Strat_PlayerVehicle::OnStart() {
    Strat_HealthController* owner = Owner.get();
    if (owner) {
        Ref<Strat_PlayerVehicle> self(this);
        owner->OnDeath.Add([self](const Strat_DamageInstance& d) {
            if (Strat_PlayerVehicle* s = self.get()) s->OnDeath(d);
        });
    }
    if (NavAgent* a = NMA.get()) {
        // With both speeds at 0 the agent does not steer by itself; the offsets from
        // MoveInDirection are what moves it.
        a->Speed = 0;
        a->AngularSpeed = 0;
    }
    if (!MyPickable) MyPickable = GetComponent<Strat_Pickable>();
    // A list filled in beforehand is kept as it is. The search runs just once, so the scratch
    // vector gives its memory back afterwards.
    if (MyTurrets.empty()) {
        found_.clear();
        GetComponentsInChildren(found_);
        for (Strat_CariedTurret* t : found_) MyTurrets.push_back(t);
        found_.clear();
        found_.shrink_to_fit();
    }
    for (const Ref<Strat_CariedTurret>& t : MyTurrets)
        if (Strat_CariedTurret* turret = t.get()) turret->Link(owner);
}

Strat_Player* Strat_PlayerVehicle::Driver() const {
    Strat_Player* p = Strat_Player::Instance(world());
    return p && p->CurrentVehicle.get() == this ? p : nullptr;
}

void Strat_PlayerVehicle::PlayerEnter() {
    Strat_Player* player = Strat_Player::Instance(world());
    if (!player) return;
    Strat_Player::LinksOf(world()).driveVehicle = Drive;
    if (NavAgent* a = player->NMA.get()) a->SetEnabled(false);
    player->CurrentVehicle = this;
    player->HideVisual();
    if (const SceneObject* seat = PlayerPos.get()) player->object().SetPosition(seat->position());
    Driven = true;
}

// Can be called twice: the first call clears CurrentVehicle, so in a second one Driver() gives
// null and the character is not moved again. For the same reason Driver() has to be asked before
// CurrentVehicle is cleared.
void Strat_PlayerVehicle::PlayerExit() {
    Driven = false;
    Input = Vec3(0);
    // Another vehicle may be the one being driven: its driver is not ours to let out.
    Strat_Player* player = Driver();
    if (!player) return;
    player->CurrentVehicle = nullptr;
    player->ShowVisual();
    // A driver that died inside stays where it fell: its agent stays off.
    if (!Alive(player->MyHealthController.get())) return;
    SceneObject& me = object();
    Vec3 out = me.TransformPoint(ExitPoint);
    if (const NavMeshSystem* nav = world().FindSystem<NavMeshSystem>()) {
        Vec3 hit;
        // With no mesh within 3 units the plain exit point is used.
        if (nav->SamplePosition(out, 3, hit)) out = hit;
    }
    player->object().SetPosition(out);
    // Only the heading is taken over, so the character stands upright beside a tilted vehicle. A
    // vehicle pointing straight up or down has no heading, and the character keeps its own.
    Vec3 fwd = me.forward();
    fwd.y = 0;
    if (glm::dot(fwd, fwd) > 1e-10f) player->object().SetRotation(math::LookRotation(fwd, {0, 1, 0}));
    if (NavAgent* a = player->NMA.get()) {
        a->SetEnabled(true);
        a->Warp(out);
    }
}

void Strat_PlayerVehicle::OnDeath(const Strat_DamageInstance&) {
    if (Animator* a = Anmtr.get()) a->CrossFadeNormalized("death", 0.1f);
    // A parked vehicle just plays its death; there is no driver to let out.
    if (!Driven) return;
    if (Strat_Pickable* p = MyPickable.get()) p->ReleaseVehicle();
    PlayerExit();
}

void Strat_PlayerVehicle::ShowRun(bool run) {
    Animator* a = Anmtr.get();
    // run_ starts at -1, so the first call writes either value. Without an animator run_ stays
    // untouched, and the write happens once there is one.
    if (!a || run_ == int(run)) return;
    run_ = int(run);
    a->SetBool("Run", run);
}

void Strat_PlayerVehicle::PlayTires(bool on) {
    if (tfx == on) return;
    for (const Ref<ParticleEffect>& fx : TireFX)
        if (ParticleEffect* p = fx.get()) on ? p->Play() : p->Stop();
    tfx = on;
}

void Strat_PlayerVehicle::MoveInDirection(Vec3 trgDir) {
    const float dt = world().time().deltaTime;
    SceneObject& o = object();
    // The limit is on the squared length, so a push shorter than about 0.55 coasts: 0.5 gives 0.25
    // and is ignored, 0.6 gives 0.36 and drives. Above it the length does not matter, only the
    // direction. From 5 units/s coasting to a stop takes 1.25 s.
    if (glm::dot(trgDir, trgDir) < kIdleInput2) {
        CurrentSpeed = math::MoveTowards(CurrentSpeed, 0, Acceleration * dt);
    } else {
        const float angle = math::Angle(trgDir, o.forward());
        float wanted = MoveSpeed;
        if (angle <= kWrongWayDegrees) {
            angBns = 1;
        } else {
            // The bonus grows by 1 for each second off course and drops back to 1 within 50
            // degrees. At the off-course speed of 3, a bonus of 2 turns 3 * 60 * 2 = 360
            // degrees/s.
            angBns += dt;
            wanted = kWrongWaySpeed * MoveSpeed;
        }
        CurrentSpeed = math::MoveTowards(CurrentSpeed, wanted, Acceleration * dt);
        // The turn scales with speed, so a standing vehicle cannot spin on the spot; it has to
        // pick up speed first.
        const float step = CurrentSpeed * LinearSpeedToAngularSpeed * angBns * dt;
        o.SetRotation(math::RotateTowards(o.rotation(), math::LookRotation(trgDir, {0, 1, 0}), step));
    }
    if (NavAgent* a = NMA.get()) a->Move(o.forward() * CurrentSpeed * dt);
}

void Strat_PlayerVehicle::OnTick() {
    if (!Alive(Owner.get())) {
        PlayTires(false);
        return;
    }
    // A driver that died (or went away) holds the last push of the stick: let go of it, so
    // the vehicle rolls to a stop instead of driving on with a corpse inside.
    if (Driven) {
        const Strat_Player* driver = Driver();
        if (!driver || !Alive(driver->MyHealthController.get())) Input = Vec3(0);
    }
    // Read before MoveInDirection, so the animation and tire effects follow the speed of the frame
    // before.
    const bool moving = CurrentSpeed > 0;
    ShowRun(moving);
    PlayTires(moving);
    MoveInDirection(Input);
}

} // namespace strat
