#pragma once
// The gun of every shooting actor. Its owner decides whom and when: it writes Target, checks
// InAngle and calls TryShoot each frame it wants to fire. The weapon turns those calls into
// bursts (first delay, burst interval, shots per burst, shot interval or salvo) and schedules
// each shot as a record that fires a pooled projectile and a muzzle flash after their delays,
// aimed at a random aiming point of the target with a spread that widens along the burst.
#include "engine/core/Component.h"
#include "engine/core/RefCache.h"
#include "engine/core/World.h"

#include <string>
#include <vector>

namespace strat {

class Animator;
class Strat_HealthController;
class Strat_Projectile;

class Strat_BaseWeapon : public Component {
public:
    // One scheduled shot.
    struct TurretShotHelper {
        float shotdelay = 0;     // seconds until the projectile leaves
        float flaredelay = 0;    // seconds until the muzzle flash
        bool shot = false;       // the projectile has left
        bool flare = false;      // the flash was shown
        int burstcount = 0;      // place in its burst (multiplies DeviationPerShot)
        Ref<SceneObject> TrgObj; // the aiming point chosen for it; empty: along the muzzle
    };

    // What every frame's tick reads comes first and packed, in the order the tick reads it, so
    // a weapon costs as few cache lines per frame as its base allows.
    Ref<Strat_HealthController> Owner;  // the shooter
    Ref<Strat_HealthController> Target; // empty: no target

protected:
    // Owner and Target as last read: both are read each frame, and their handles rarely change.
    RefCache<Strat_HealthController> ownerRead_;
    RefCache<Strat_HealthController> targetRead_;
    float _bi = 0; // burst timer
    float _si = 0; // shot timer
    int _bsc = 0;  // shots left in the burst

public:
    bool last_target_flag = false;

protected:
    int64_t maintainedFrame_ = -1;

public:
    ArenaVector<TurretShotHelper> TSH; // scheduled shots; finished ones are dropped

    Ref<Animator> Anmtr; // plays "shoot"; may be empty
    float Damage = 0;
    float BurstInterval = 0; // from the start of one burst to the next
    float ShootInterval = 0; // between shots of a burst that is not a salvo
    int BurstShotCount = 0;
    bool BurstIsSalvo = false; // all shots of a burst in one frame
    bool PlayAnimationForEveryShot = false;
    float FirstDelay = 0;       // before the first burst after a start or reset (TryShoot time)
    float ShotDelay = 0;        // trigger pull to projectile, > 0
    float FlareDelay = 0;       // trigger pull to flash, > 0
    float BaseDeviation = 0;    // degrees of spread of a burst's first shot
    float DeviationPerShot = 0; // degrees added per shot already in the burst
    Ref<Strat_Projectile> BulletTemplate;
    Ref<SceneObject> MuzzleFlareTemplate; // may be empty; should go home by itself (Strat_FxLifetime)
    Ref<SceneObject> MuzzlePar;           // shots start here, flashes hang here; own object when empty
    float MaxAngleToShoot = 0;            // aiming cone of InAngle, degrees
    bool target_is_ground = false;        // aim at the ground under the aiming point
    std::string shotSoundName;            // played at the muzzle per projectile; empty: none
    std::vector<Ref<SceneObject>> enable_on_shooting; // shown while there is a target

    static constexpr float kShotSoundSeconds = 2;
    static constexpr float kGroundShotHeight = 0.25f; // a ground shot from this low lands at once

    virtual void TryShoot();
    virtual void ResetShooting();
    virtual void MaintainShooting();
    bool InAngle() const;
    bool WeaponActive() const { return _bsc > 0; }

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;
    void OnDisabled() override;

protected:
    // The delays and the flash, which every weapon shares.
    void CheckTimings(std::vector<FieldFault>& faults) const;
    SceneObject& Muzzle() const;
    // Counts the flash down and shows it; false when it is not due yet.
    void StepFlare(TurretShotHelper& rec, float dt);
    // Nothing left to do: both delays ran out (or could never run).
    bool Finished(const TurretShotHelper& rec) const;
    // The character advances its gun's shots itself as well as the gun's own frame tick: only
    // the first call in a frame counts, so delays run at the designer's pace.
    bool FirstMaintainThisFrame();
    // The walk over the scheduled shots that every weapon shares: counts each record's delays
    // down, fires it with `fire` (false: later records wait for the next frame), shows its flash
    // and drops it once finished.
    template <class FireFn>
    void AdvanceShots(FireFn&& fire) {
        if (!FirstMaintainThisFrame()) return;
        const float dt = world().time().deltaTime;
        for (size_t i = 0; i < TSH.size();) {
            if (TSH[i].shotdelay > 0) {
                TSH[i].shotdelay -= dt;
                if (TSH[i].shotdelay <= 0) {
                    TSH[i].shot = true;
                    if (!fire(TSH[i])) return;
                    if (i >= TSH.size()) return; // the shot's own reactions reset the weapon
                }
            }
            StepFlare(TSH[i], dt);
            if (Finished(TSH[i]))
                TSH.erase(TSH.begin() + static_cast<long>(i));
            else
                ++i;
        }
    }
    // Fills and starts a projectile just spawned at the muzzle.
    void LaunchAt(Strat_Projectile& p);

    float _fdel = 0; // first-delay timer

private:
    void Schedule(int burstcount);
    // Fires one base-weapon record; false when the frame's walk must stop here.
    bool Fire(TurretShotHelper& rec);
};

} // namespace strat
