/*
 * Runs the character: each tick turns input into walking or driving, aims and fires the weapon,
 * and shows the reach circle of a held turret. Units come in through AddPickable and go out
 * through Place, which keep the list of units, the parallel list of their kinds and the count per
 * kind in step. OnStart connects health, leveling and the walking sound, while the experience hook
 * is tied to being enabled. State shared across a world, the cached instance and the links to
 * other parts, sits in PlayerState.
 */
#include "game/player/Strat_Player.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiRect.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/core/Extensions.h"
#include "game/core/Transform_Extension.h"
#include "game/meta/LevelingData.h"
#include "game/meta/MetaServices.h"
#include "game/player/PickPlaceHud.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupUI.h"

#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Player)

namespace {

// Per-world state of the character: the Instance cache and the links to other parts.
struct PlayerState : WorldSystem {
    Ref<Strat_Player> instance;
    Strat_Player::Links links;
};

// The kill-experience hook the character installs; it knows whose it is, so that a character
// going away clears only its own.
struct XpGrant {
    Ref<Strat_Player> player;
    void operator()(int value) const {
        if (Strat_Player* p = player.get()) p->AddXP(value);
    }
};

// The ground-plane direction of a camera axis, or zero when the axis points straight up or down.
Vec3 Flattened(Vec3 v) {
    v.y = 0;
    const float len = glm::length(v);
    // Scaling back to length 1 after dropping y keeps the walking speed independent of the
    // camera's pitch.
    return len > 1e-5f ? v / len : Vec3(0);
}

} // namespace

Strat_Player::Links& Strat_Player::LinksOf(World& world) { return world.System<PlayerState>().links; }

Strat_Player* Strat_Player::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

Strat_Player* Strat_Player::Instance(World& world) {
    PlayerState& s = world.System<PlayerState>();
    // A cached character that is queued for destruction counts as gone and a new search runs. If
    // that finds none, null is cached and the next call searches again.
    if (Strat_Player* p = s.instance.get(); p && !p->destroyQueued() && !p->object().destroyQueued())
        return p;
    s.instance = world.FindComponent<Strat_Player>();
    return s.instance.get();
}

void Strat_Player::Reflect(Reflector& r) {
    r("MyHealthController", MyHealthController)("MoveSpeed", MoveSpeed)("TorsoAnimator", TorsoAnimator);
    r("LegsAnimator", LegsAnimator)("MainCam", MainCam)("TransportPar", TransportPar)("NMA", NMA);
    r("CoinsPar", CoinsPar)("CoinsObjects", CoinsObjects)("CoinsDelta", CoinsDelta);
    r("RadiusDisplayObject", RadiusDisplayObject)("RadiusDisplayRadius", RadiusDisplayRadius);
    r("PlaceProbeObject", PlaceProbeObject)("PlayerWeapon", PlayerWeapon)("Muzzle", Muzzle)("TargetFinder",
                                                                                            TargetFinder);
    r("ResetShootingOnNoTarget", ResetShootingOnNoTarget)("ShootingAngle", ShootingAngle)("TargetDPS",
                                                                                          TargetDPS);
    r("Autoshoot", Autoshoot)("PlayerTargetfinderCollider", PlayerTargetfinderCollider);
    r("MyGatherLevel", MyGatherLevel);
}

void Strat_Player::OnEnabled() {
    Strat_HealthController::OnEnemyKilledXp(world()) = XpGrant{Ref<Strat_Player>(this)};
}

void Strat_Player::OnDisabled() {
    // Only our own grant: another character may have taken the hook since.
    auto& grant = Strat_HealthController::OnEnemyKilledXp(world());
    // The target call gives null when the hook holds some other kind of callable, so a foreign
    // hook stays in place as well.
    if (const XpGrant* g = grant.target<XpGrant>(); g && g->player.get() == this) grant = nullptr;
}

void Strat_Player::OnDestroyed() {
    StopListeningToPoints();
    // OnTick, which otherwise turns the steps down, will not run for this character again, so the
    // looping sound is silenced here.
    if (walkSound && walkSound->AS) walkSound->AS->Volume = 0;
}

void Strat_Player::OnStart() {
    UpdateCoinStack();
    // The handlers hold a Ref instead of a bare this, so an event raised after the character is
    // gone finds nobody to call.
    if (MyHealthController)
        MyHealthController->OnDeath.Add([self = Ref<Strat_Player>(this)](const Strat_DamageInstance& d) {
            if (Strat_Player* p = self.get()) p->OnDeath(d);
        });
    ListenToPoints();
    recordReplaced_ = MetaServices::Of(world()).levelingReplaced.Add([self = Ref<Strat_Player>(this)] {
        if (Strat_Player* p = self.get()) p->ListenToPoints();
    });
    if (Strat_BaseWeapon* gun = PlayerWeapon.get()) {
        gun->Anmtr = TorsoAnimator;
        gun->MuzzlePar = Muzzle;
    }
    // The rest pose of the torso: aiming adds its yaw to these angles, and they are restored when
    // there is nothing to aim at.
    if (TorsoAnimator) startTorsoAngles = TorsoAnimator->object().localEulerAngles();
    const SoundsManager::SoundClip* clip = SoundsManager::RandomClipFromBank("characters:playerWalk");
    walkSound = SoundsManager::CreateSoundOnCamera(clip, -1, false);
    if (walkSound && walkSound->AS) {
        // The loop runs from here on at volume 0; SetWalkVolume makes the steps heard by volume
        // alone and needs the clip's own volume for that.
        walkVolume_ = clip ? clip->ClipVolume : 1;
        walkSound->AS->Loop = true;
        walkSound->AS->Volume = 0;
    }
}

void Strat_Player::ListenToPoints() {
    // Runs again each time the leveling record is replaced. Dropping the old subscription first
    // keeps one spent point from being handled twice.
    pointSpent_.Remove();
    pointSpent_ =
        LevelingData::Listen(world(), &LevelingData::OnPointSpent, [self = Ref<Strat_Player>(this)] {
            if (Strat_Player* p = self.get()) p->LevelingPointSpent();
        });
}

void Strat_Player::StopListeningToPoints() {
    pointSpent_.Remove();
    // Called at death and again on destruction; the cleared handle makes the second call skip this
    // removal.
    if (recordReplaced_) MetaServices::Of(world()).levelingReplaced.Remove(recordReplaced_);
    recordReplaced_ = 0;
}

Vec3 Strat_Player::MoveVector(float vertical, float horizontal) {
    // Looked up when the reference is empty, so a camera that appears later is still found;
    // without one the result is a zero vector.
    if (!MainCam) MainCam = Camera::Main(world());
    Vec3 f(0), r(0);
    if (Camera* cam = MainCam.get()) {
        f = Flattened(cam->object().forward());
        r = Flattened(cam->object().right());
    }
    Vec3 m = f * vertical + r * horizontal;
    const float len = glm::length(m);
    // Only vectors longer than 1 are cut: full input on both axes has length 1.41 and comes back
    // as 1, while a half-pushed stick keeps its 0.5 and walks at half speed.
    if (len > 1) m /= len;
    return m;
}

void Strat_Player::SetWalkVolume(bool moving) {
    if (!walkSound || !walkSound->AS) return;
    // Full volume is the clip's own times the sound setting, so muting the game mutes the steps.
    const SoundsManager* m = SoundsManager::Instance();
    walkSound->AS->Volume = moving ? walkVolume_ * (m ? m->SoundVol : 1) : 0;
}

void Strat_Player::OnTick() {
    const float dt = world().time().deltaTime;
    Animator* legs = LegsAnimator.get();
    Animator* torso = TorsoAnimator.get();
    // A character without a health controller counts as dead here: it neither moves nor shoots.
    const bool alive = MyHealthController && MyHealthController->PercentHealth() > 0;
    if (!alive) {
        SetWalkVolume(false);
    } else {
        const Input& in = world().input();
        const float v = in.GetAxis("Vertical");
        const float h = in.GetAxis("Horizontal");
        const bool moving = v != 0 || h != 0;
        SetWalkVolume(moving);
        if (!CurrentVehicle.object()) {
            if (moving) {
                const Vec3 m = MoveVector(v, h);
                LastMoveVector = m;
                if (NavAgent* agent = NMA.get()) agent->Move(m * dt * MoveSpeed);
                const float len = glm::length(m);
                // A camera looking straight down gives no forward: keep the facing rather than
                // turning to a zero direction.
                if (len > 1e-5f) object().SetRotation(math::LookRotation(m, {0, 1, 0}));
                if (legs) legs->SetFloat("Move", len);
                if (torso) {
                    torso->SetFloat("Move", len);
                    Vec3 local = object().InverseTransformDirection(m);
                    const float l = glm::length(local);
                    // The length already went into "Move", so "Forward" and "Right" get the
                    // direction alone.
                    local = l > 1e-5f ? local / l : Vec3(0);
                    torso->SetFloat("Forward", local.z);
                    torso->SetFloat("Right", local.x);
                }
            } else {
                LastMoveVector = Vec3(0);
                if (legs) legs->SetFloat("Move", 0);
                if (torso) {
                    torso->SetFloat("Move", 0);
                    torso->SetFloat("Forward", 0);
                    torso->SetFloat("Right", 0);
                }
            }
            AimAndFire(dt);
        } else {
            if (legs) legs->SetFloat("Move", 0);
            if (torso) {
                torso->SetFloat("Move", 0);
                torso->SetFloat("Forward", 0);
                torso->SetFloat("Right", 0);
            }
            // AimAndFire is skipped while driving, so the gun has to be reset here.
            if (Strat_BaseWeapon* gun = PlayerWeapon.get()) gun->ResetShooting();
            const Vec3 m = MoveVector(v, h);
            // Called with a zero vector too, so the vehicle side also learns that the stick was
            // let go.
            if (auto& drive = LinksOf(world()).driveVehicle) drive(*this, m);
        }
    }
    // Runs for a dead or driving character as well, so the circle is hidden once nothing with a
    // reach is held.
    PlacementCircle();
    Strat_TargetFinder* finder = TargetFinder.get();
    const Strat_BaseWeapon* gun = PlayerWeapon.get();
    // Comes after AimAndFire to see the target it has just set. While the finder still lists
    // anything, the torso stays as the aim left it.
    if (torso && (!gun || !gun->Target) && (!finder || finder->Targets().empty()))
        torso->object().SetLocalEulerAngles(startTorsoAngles);
}

void Strat_Player::AimAndFire(float dt) {
    Strat_BaseWeapon* gun = PlayerWeapon.get();
    // Nothing is fired while a unit or vehicle is held; CurrentTarget and the timers stay as they
    // were.
    if (CurrentPicked.object()) {
        if (gun) gun->ResetShooting();
        return;
    }
    // A target that died stays in the world a while (its corpse): it is no aim any more, and
    // neither is one whose object is on its way out or switched off (a unit picked up).
    Strat_HealthController* target = CurrentTarget.get();
    if (target &&
        (target->destroyQueued() || target->object().destroyQueued() || !target->object().activeInTree()))
        target = nullptr;
    // A living target is kept for about a second of aiming before the nearest is chosen afresh, so
    // the aim does not flip between two at similar distances. Without one, the search runs on each
    // call.
    if (_trgRst <= 0 || !target || !(target->PercentHealth() > 0)) {
        _trgRst = 1;
        static const TargetList kNone;
        Strat_TargetFinder* finder = TargetFinder.get();
        target = NereastTarget(finder ? finder->Targets() : kNone, ShootingAngle);
        CurrentTarget = target;
    }
    if (gun) gun->Target = target;
    Animator* torso = TorsoAnimator.get();
    // Keeps the weapon raised for a while after the last target. With Autoshoot, each tick with a
    // target refills _resetShoot, and it runs down once there is none: a ResetShootingOnNoTarget
    // of 2 holds the pose for about 2 seconds.
    if (_resetShoot > 0 || target) {
        if (torso) torso->SetBool("shootready", true);
        if (gun) gun->MaintainShooting();
        _trgRst -= dt;
        if (target) {
            const float a = Transform_Extension::AngleXZ(object(), target->object().position());
            // Only the torso's local yaw changes, so the character can walk one way and aim
            // another.
            if (torso) torso->object().SetLocalEulerAngles(startTorsoAngles + Vec3(0, a, 0));
            if (Autoshoot) {
                _resetShoot = ResetShootingOnNoTarget;
                if (gun) gun->TryShoot();
            }
        } else {
            _resetShoot -= dt;
        }
    } else {
        if (torso) torso->SetBool("shootready", false);
        if (gun) gun->ResetShooting();
    }
}

Strat_HealthController* Strat_Player::NereastTarget(const TargetList& list, float cone) const {
    const Vec3 here = object().position();
    const Vec3 fwd = object().forward();
    Strat_HealthController* best = nullptr;
    float bestSq = 0;
    for (const Ref<Strat_HealthController>& entry : list) {
        Strat_HealthController* hc = entry.get();
        if (!hc || hc->destroyQueued() || hc->object().destroyQueued()) continue;
        if (!(hc->PercentHealth() > 0)) continue;
        if (!hc->object().activeInTree()) continue;
        const Vec3 d = hc->object().position() - here;
        // The cone is measured from the facing to either side: a value of 60 accepts targets up to
        // 60 off forward, 120 across.
        if (math::Angle(d, fwd) > cone) continue;
        const float sq = glm::dot(d, d);
        // Squared distances sort like real ones and spare the root; at equal distance the earlier
        // entry stays.
        if (!best || sq < bestSq) {
            best = hc;
            bestSq = sq;
        }
    }
    return best;
}

void Strat_Player::PlacementCircle() {
    SceneObject* circle = RadiusDisplayObject.get();
    float baseRadius = 0, heightToRadius = 0;
    const auto& reach = LinksOf(world()).heldTurretReach;
    const Strat_Pickable* picked = CurrentPicked.get();
    // When the heldTurretReach link is set, it answers in place of the pickable. A held unit
    // without a turret has no reach, and so gets no circle.
    const bool held = picked && (reach ? reach(*this, baseRadius, heightToRadius)
                                       : picked->TurretReach(baseRadius, heightToRadius));
    if (!held) {
        if (circle) circle->SetActive(false);
        return;
    }
    if (circle) circle->SetActive(true);
    Vec3 at = object().position();
    if (SceneObject* probe = PlaceProbeObject.get()) {
        Vec3 hit;
        // The circle snaps to walkable ground within 3 units of the probe; if there is none, it
        // stays at the character's own position.
        if (NavMeshSystem* nav = world().FindSystem<NavMeshSystem>();
            nav && nav->SamplePosition(probe->position(), 3, hit))
            at = hit;
    }
    if (circle) circle->SetPosition(at);
    // Height extends the reach: a BaseRadius of 5, a HeightToRadius of 0.5 and a spot at height 2
    // give 5 + 1 + 1.2 = 7.2.
    const float s = baseRadius + at.y * heightToRadius + 1.2f;
    if (UiRect* rect = RadiusDisplayRadius.get()) rect->SetSize({s, s});
    // Kept for PlaceCurrentPicked, so the unit goes where the circle was last shown.
    LastPlaceProbePoint = at;
}

bool Strat_Player::PlaceCurrentPicked() {
    Strat_Pickable* held = CurrentPicked.get();
    if (!held) return false;
    // A vehicle ignores both arguments: its Place only lets the character out.
    held->Place(LastPlaceProbePoint, object().forward());
    return true;
}

void Strat_Player::AddPickable(Strat_Pickable& pickable) {
    pickedItems.emplace_back(&pickable);
    // The kind is stored apart from the unit, at the same index, so that it can still be counted
    // down after the unit's object is gone.
    pickedKinds_.push_back(pickable.pickableInfo.uniqNameID);
    storedPickables[pickable.pickableInfo.uniqNameID] += 1;
    // The panel comes last: when it has no icon to fly, it reads the new count at once.
    if (Strat_PickupUI* ui = PickPlaceHud::Of(world()).PickUpUI()) ui->initPickup(pickable);
}

int Strat_Player::CountOfPickable(const std::string& pickableName) const {
    const auto it = storedPickables.find(pickableName);
    return it == storedPickables.end() ? 0 : it->second;
}

std::vector<Ref<Strat_Pickable>> Strat_Player::GetAllPickables() const {
    std::vector<Ref<Strat_Pickable>> all;
    all.reserve(pickedItems.size());
    for (const Ref<Strat_Pickable>& p : pickedItems)
        if (p) all.push_back(p);
    return all;
}

void Strat_Player::ForgetCarried(size_t i) {
    // Taken out before the erase, because the count below is found by it.
    const std::string kind = std::move(pickedKinds_[i]);
    pickedItems.erase(pickedItems.begin() + long(i));
    pickedKinds_.erase(pickedKinds_.begin() + long(i));
    // A kind whose count reaches zero leaves the map, so the entries that remain are positive: 2
    // becomes 1 and stays, 1 becomes 0 and goes.
    if (auto it = storedPickables.find(kind); it != storedPickables.end() && --it->second <= 0)
        storedPickables.erase(it);
}

void Strat_Player::Place(const std::string& pickableName) {
    Strat_Pickable* unit = nullptr;
    // No increment here: ForgetCarried moves the next entry into slot i, so only a skipped entry
    // advances the index. The search runs from the front, so the unit of this kind carried longest
    // is put down first.
    for (size_t i = 0; i < pickedItems.size();) {
        Strat_Pickable* p = pickedItems[i].get();
        if (!p || p->destroyQueued() || p->object().destroyQueued()) {
            // A carried unit that went away with its scene object: it counts no more.
            const std::string kind = pickedKinds_[i];
            ForgetCarried(i);
            if (Strat_PickupUI* ui = PickPlaceHud::Of(world()).PickUpUI()) {
                // RemoveItem looks at nothing but the id, so an otherwise empty info is enough.
                PickableInfo gone;
                gone.uniqNameID = kind;
                ui->RemoveItem(gone);
            }
            continue;
        }
        if (pickedKinds_[i] == pickableName) {
            unit = p;
            ForgetCarried(i);
            break;
        }
        ++i;
    }
    if (!unit) return;
    // Pickup has deactivated the unit, and Place starts a routine on it, so it is switched on
    // first.
    unit->object().SetActive(true);
    const Vec3 fwd = object().forward();
    const Vec3 p = Extensions::GetRandomCoordinatesAroundPoint(object().position() + fwd * 1.6f, 0.1f, false);
    unit->Place(p, fwd);
    // ForgetCarried has already lowered the count that the panel reads during the retrieval.
    if (Strat_PickupUI* ui = PickPlaceHud::Of(world()).PickUpUI()) ui->InitRetrieve(unit->pickableInfo, p);
}

void Strat_Player::SetTargetfinderRadius(float sz) {
    // The box is twice the radius wide and deep and keeps its height: a radius of 6 gives 12 by
    // 12, which GetTargetfinderRadius halves again.
    if (BoxCollider* box = PlayerTargetfinderCollider.get()) box->Size = {2 * sz, box->Size.y, 2 * sz};
}

float Strat_Player::GetTargetfinderRadius() const {
    const BoxCollider* box = PlayerTargetfinderCollider.get();
    return box ? box->Size.x / 2 : 0;
}

void Strat_Player::AddXP(int value) { LevelingData::CurrentLevelingData(world()).AddExp(value); }

void Strat_Player::LevelingPointSpent() {
    if (Strat_BaseWeapon* gun = PlayerWeapon.get())
        gun->Damage = DamageForTargetDPS(TargetDPS, gun->BurstInterval, gun->BurstShotCount, gun->Damage);
}

void Strat_Player::HideVisual() {
    // A repeated hide changes nothing. The list is collected anew for each real hide, so it also
    // covers renderers added since the last one.
    if (visualHidden) return;
    visualHidden = true;
    Renderers.clear();
    std::vector<Renderer*> found;
    GetComponentsInChildren(found);
    for (Renderer* r : found) {
        Renderers.emplace_back(r);
        r->SetEnabled(false);
    }
}

void Strat_Player::ShowVisual() {
    if (!visualHidden) return;
    visualHidden = false;
    for (const Ref<Renderer>& r : Renderers)
        if (Renderer* rr = r.get()) rr->SetEnabled(true);
}

void Strat_Player::OnDeath(const Strat_DamageInstance& /*DI*/) {
    SoundsManager::CreateSoundOnCamera("characters:playerDeath", 4, true);
    // The aim may have left the torso turned, so it goes back to the rest pose before the death
    // animation starts.
    if (TorsoAnimator) TorsoAnimator->object().SetLocalEulerAngles(startTorsoAngles);
    StopListeningToPoints();
    if (Animator* legs = LegsAnimator.get()) legs->CrossFade("death", 0.1f);
    if (Animator* torso = TorsoAnimator.get()) {
        torso->CrossFade("death", 0.1f, 0);
        // The second layer is faded only where the animator has one.
        if (torso->layerCount() > 1) torso->CrossFade("death", 0.1f, 1);
    }
    StartRoutine(DelayedRestart());
}

void Strat_Player::UpdateCoinStack() {
    for (size_t i = 0; i < CoinsObjects.size(); ++i)
        if (SceneObject* c = CoinsObjects[i].get()) {
            // The place in the list sets the place in the stack: entry 0 sits at the parent's
            // origin, entry 3 at three times CoinsDelta.
            c->SetLocalPosition(CoinsDelta * float(i));
            c->SetLocalRotation(Quat(1, 0, 0, 0));
        }
}

void Strat_Player::InsertCoint(SceneObject* COIN) {
    if (!COIN) return;
    CoinsObjects.emplace_back(COIN);
    // The parent is set first, because the local rotation and position below are relative to it;
    // without a CoinsPar the character itself carries the coin.
    COIN->SetParent(CoinsPar.get() ? CoinsPar.get() : &object(), true);
    COIN->SetLocalRotation(Quat(1, 0, 0, 0));
    COIN->SetLocalPosition(CoinsDelta * float(CoinsObjects.size() - 1));
}

SceneObject* Strat_Player::EjectCoin() {
    while (!CoinsObjects.empty()) {
        // Taken from the end, the coin farthest along CoinsDelta, so the others keep their places.
        // Null means that no coin was left.
        SceneObject* c = CoinsObjects.back().get();
        CoinsObjects.pop_back();
        if (!c) continue; // destroyed meanwhile
        c->SetParent(nullptr, true);
        return c;
    }
    return nullptr;
}

void Strat_Player::RestartStage() { StartRoutine(DelayedRestart()); }

// Reloads nothing itself: it freezes the stage and leaves the rest to the showFailScreen link.
// Death and RestartStage share this path.
Routine Strat_Player::DelayedRestart() {
    co_await WaitSeconds{2};
    // A level already won stays won: a fall to what is left of the last wave neither freezes
    // the win sequence nor puts the fail screen over the win screen.
    if (PickPlaceHud::Of(world()).DisablePlacing()) co_return;
    // Time stops only after the wait above, which gives the death animation its two seconds.
    world().SetTimeScale(0);
    if (auto& show = LinksOf(world()).showFailScreen) show();
}

} // namespace strat
