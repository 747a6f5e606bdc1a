#include "game/units/Strat_MovingSoldier.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_MovingSoldier)

namespace {
bool Flat(Vec3 v, Vec3& flat) {
    flat = Vec3(v.x, 0, v.z);
    return glm::dot(flat, flat) > 1e-10f;
}
} // namespace

void Strat_MovingSoldier::Reflect(Reflector& r) {
    Strat_SoldierTurret::Reflect(r);
    r("MoveSpeed", MoveSpeed)("MovePath", MovePath)("_pid", _pid)("CompletedMove", CompletedMove);
    r("MovingAlongPath", MovingAlongPath)("NMA", NMA)("useNMA", useNMA)("cacheframe", cacheframe);
    r("Autoshoot", Autoshoot)("ExternalMoveControll", ExternalMoveControll);
    r("ExternalMoveVector", ExternalMoveVector)("ExternalMovePoint", ExternalMovePoint);
    r("RotateOnDest", RotateOnDest)("RotateOnDestFwd", RotateOnDestFwd)("NMAscheduled", NMAscheduled);
}

void Strat_MovingSoldier::CheckContent(std::vector<FieldFault>& faults) const {
    Strat_SoldierTurret::CheckContent(faults);
    if (!Anmtr) faults.push_back({"Anmtr", "a soldier needs its animation controller"});
    if (!NMA) faults.push_back({"NMA", "a soldier needs its navigation agent"});
    if (!NMO) faults.push_back({"NMO", "a soldier needs its navigation obstacle"});
}

void Strat_MovingSoldier::OnStart() {
    WireUp(true); // the pickable's events reach OnPicked / OnPlaced below
    // A walk handed over before the start (a barracks does so right after making the unit)
    // keeps the way of walking it chose: an agent left inside its own obstacle is pushed off.
    const bool agentWalk = MovingAlongPath && useNMA;
    SetAgent(agentWalk);
    SetObstacle(!agentWalk);
    if (NavAgent* a = NMA.get()) {
        a->Speed = MoveSpeed;
        a->AngularSpeed = AngularSpeed;
    }
}

void Strat_MovingSoldier::OnEnabled() {
    Strat_SoldierTurret::OnEnabled();
    // The animator forgets its parameters while the object is off (carried).
    run_ = -1;
    alive_ = -1;
}

void Strat_MovingSoldier::MoveOnPath(std::vector<Vec3> Path, bool useNavigation) {
    MovePath = std::move(Path);
    _pid = 0;
    useNMA = useNavigation;
    CompletedMove = false;
    MovingAlongPath = true;
    SetObstacle(!useNavigation);
    SetAgent(useNavigation);
    cacheframe = 1;
    RotateOnDest = false;
    agentSent_ = false;
    ForgetDestination();
}

void Strat_MovingSoldier::MoveOnPath(std::vector<Vec3> Path, bool useNavigation,
                                     Vec3 FacingDirectionOnDestination) {
    MoveOnPath(std::move(Path), useNavigation);
    RotateOnDestFwd = Vec3(FacingDirectionOnDestination.x, 0, FacingDirectionOnDestination.z);
    RotateOnDest = true;
}

void Strat_MovingSoldier::OnTick() {
    const Strat_HealthController* owner = Owner.get();
    if (!owner) return;
    if (owner->PercentHealth() <= 0) {
        ShowAlive(false);
        return;
    }
    const float dt = world().time().deltaTime;
    if (ExternalMoveControll) {
        ExternalControl(dt);
        return;
    }
    if (MovingAlongPath) {
        if (useNMA)
            WalkWithAgent();
        else
            WalkStraight(dt);
        return;
    }
    Stand();
}

void Strat_MovingSoldier::Stand() {
    ShowRun(false);
    FightStep(_retrgt, Autoshoot);
    if (NMAscheduled) {
        NMAscheduled = false;
        EnableAgent();
    }
}

void Strat_MovingSoldier::WalkStraight(float dt) {
    ShowRun(true);
    if (_pid < 0) _pid = 0;
    if (_pid >= int(MovePath.size())) {
        CompletedMove = true;
        MovingAlongPath = false;
        if (RotateOnDest) {
            Vec3 fwd;
            if (Flat(RotateOnDestFwd, fwd)) object().SetRotation(math::LookRotation(fwd));
            RotateOnDest = false;
        }
        Settle();
        return;
    }
    SceneObject& o = object();
    const Vec3 p = MovePath[size_t(_pid)];
    // On the point itself (or right above it) there is no way to face: the rotation is kept.
    TurnFlatTowards(p - o.position(), AngularSpeed * dt);
    Vec3 flat;
    if (Flat(p - o.position(), flat) && math::Angle(flat, o.forward()) >= kWalkConeDegrees) return;
    const Vec3 at = math::MoveTowards(o.position(), p, MoveSpeed * dt);
    o.SetPosition(at);
    if (glm::distance(at, p) < kStraightPassDistance) ++_pid;
}

void Strat_MovingSoldier::WalkWithAgent() {
    ShowRun(true);
    if (_pid < 0) _pid = 0;
    if (_pid >= int(MovePath.size())) {
        CompletedMove = true;
        MovingAlongPath = false;
        return;
    }
    NavAgent* agent = NMA.get();
    const Vec3 p = MovePath[size_t(_pid)];
    // Flat: the agent walks the mesh, which lies a little above or below the designer's points.
    Vec3 off;
    Flat(p - object().position(), off);
    const float d = glm::length(off);
    if (d > kAgentSendDistance) {
        if (cacheframe > 0) {
            --cacheframe;
        } else if (agent) {
            if (!agent->enabled()) EnableAgent();
            GoTo(*agent, p);
            agentSent_ = true;
        }
    }
    // An agent that has nowhere left to go (it stopped short, or the point is off the mesh) ends
    // the walk too, or the unit would run on the spot for ever.
    const bool agentDone =
        agentSent_ && agent && agent->activeAndEnabled() && !agent->hasPath() && !agent->pathPending();
    if (d < kAgentReachDistance || agentDone) {
        CompletedMove = true;
        MovingAlongPath = false;
        agentSent_ = false;
        ++_pid;
        if (agent && _pid < int(MovePath.size())) GoTo(*agent, MovePath[size_t(_pid)]);
    }
}

void Strat_MovingSoldier::ExternalControl(float dt) {
    NavAgent* agent = NMA.get();
    if (NMAscheduled) {
        EnableAgent();
        if (agent && ExternalMovePoint != Vec3(0)) agent->SetDestination(ExternalMovePoint);
        NMAscheduled = false;
    }
    if (NavObstacle* obstacle = NMO.get(); obstacle && obstacle->enabled()) {
        obstacle->SetEnabled(false);
        NMAscheduled = true; // the agent comes on next frame, once the hole is gone
    }
    const bool hasPath = agent && agent->hasPath();
    if (ExternalMoveVector == Vec3(0) && !hasPath) {
        ShowRun(false);
        return;
    }
    ShowRun(true);
    if (hasPath) return;
    Vec3 flat;
    if (Flat(ExternalMoveVector, flat)) object().SetRotation(math::LookRotation(flat));
    const float len = glm::length(ExternalMoveVector);
    if (agent && len > 1e-6f) agent->Move(ExternalMoveVector / len * MoveSpeed * dt);
}

void Strat_MovingSoldier::TryAttackExternal() {
    Strat_HealthController* target = Target.get();
    if (!target) return;
    Strat_BaseWeapon* weapon = Weapon.get();
    if (weapon) weapon->Target = Target;
    TurnFlatTowards(target->object().position() - object().position(),
                    kExternalTurnSpeed * world().time().deltaTime);
    if (weapon && weapon->InAngle() && (Autoshoot || weapon->WeaponActive())) weapon->TryShoot();
}

void Strat_MovingSoldier::Revive() {
    Strat_HealthController* owner = Owner.get();
    if (!owner) return;
    owner->Alive = true;
    owner->CurrentHealth = owner->MaxHealth;
    Collider* collider = owner->MainCollider.get();
    if (!collider) collider = owner->GetComponent<Collider>();
    if (collider) collider->SetEnabled(true);
    owner->DealHeal(owner->MaxHealth);
    if (Animator* a = Anmtr.get()) {
        a->CrossFadeNormalized("ready", 0.1f);
        a->SetBool("Alive", true);
    }
    alive_ = 1;
    NMAscheduled = true;
}

void Strat_MovingSoldier::Settle() {
    NavAgent* agent = NMA.get();
    if (agent && agent->enabled()) {
        Vec3 at;
        if (agent->SamplePathPosition(kSettleProbe, at)) agent->Warp(at);
        return;
    }
    // The unit's own hole must not push it aside: the obstacle goes first. A hole that is in the
    // mesh now closes in the navigation update, so the snap then waits for the agent's switch-on.
    NavObstacle* obstacle = NMO.get();
    const bool holed = obstacle && obstacle->enabled() && obstacle->carving();
    SetObstacle(false);
    if (holed)
        snapPending_ = true;
    else
        SnapToMesh();
    NMAscheduled = true;
}

void Strat_MovingSoldier::OnPicked() {
    CompletedMove = true;
    MovingAlongPath = false;
    MovePath.clear();
    SetObstacle(false);
    SetAgent(false);
    RotateOnDest = false;
}

void Strat_MovingSoldier::OnPlaced() { OnPicked(); }

void Strat_MovingSoldier::EnableAgent() {
    if (snapPending_) {
        snapPending_ = false;
        SnapToMesh();
    }
    SetObstacle(false); // never both: the obstacle would push its own agent away
    SetAgent(true);
}

void Strat_MovingSoldier::SnapToMesh() {
    const NavMeshSystem* nav = world().FindSystem<NavMeshSystem>();
    Vec3 hit;
    if (!nav || !nav->SamplePosition(object().position(), kSettleProbe, hit)) return;
    object().SetPosition(hit);
    if (NavAgent* agent = NMA.get(); agent && agent->activeAndEnabled()) agent->Warp(hit);
}

void Strat_MovingSoldier::SetAgent(bool on) {
    if (NavAgent* a = NMA.get()) a->SetEnabled(on);
}

void Strat_MovingSoldier::SetObstacle(bool on) {
    if (NavObstacle* o = NMO.get()) o->SetEnabled(on);
}

void Strat_MovingSoldier::ShowRun(bool run) {
    Animator* a = Anmtr.get();
    if (!a || run_ == int(run)) return;
    run_ = int(run);
    a->SetBool("Run", run);
}

void Strat_MovingSoldier::ShowAlive(bool alive) {
    Animator* a = Anmtr.get();
    if (!a || alive_ == int(alive)) return;
    alive_ = int(alive);
    a->SetBool("Alive", alive);
}

} // namespace strat
