// Weapons on a small range: a shooter with a muzzle, a target ten units ahead, pooled shots.
// The owner's part is played by the test: it sets Target and calls TryShoot after each frame.
#include "game/combat/Strat_BaseWeapon.h"
#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "game/combat/Strat_BombPropagator.h"
#include "game/combat/Strat_FxLifetime.h"
#include "game/combat/Strat_GrenadeLauncher.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_ProjPropagator.h"
#include "game/combat/Strat_Projectile.h"
#include "game/combat/Strat_Projectile_Explosion.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace strat {
namespace {

using HC = Strat_HealthController;
using ToolBox::PoolType;
// One simulated frame. The frame counts below turn into seconds by it: 60 frames are 1 s, 150 are
// 2.5 s, and a delay of 0.05 s is three frames.
constexpr float kDt = 1.0f / 60.0f;

// A test makes its gun with Weapon(), steps one frame so the gun can start, sets Target, then
// calls Hold for frames with the trigger pulled or Frames for frames without. Shots are found by
// looking for bullet copies after each step, since the pool hands the same objects out again and
// again.
struct WeaponTest : ::testing::Test {
    World world;
    ToolBox::PoolManager* pools = nullptr;
    HC* shooter = nullptr;
    HC* target = nullptr;
    SceneObject* muzzle = nullptr;
    SceneObject* bullet = nullptr;
    // Held by instance id. A copy that went home and was taken again counts as a new shot,
    // provided a look in between found it home.
    std::set<uint64_t> outLast; // bullet copies out at the last look
    struct Shot {
        SceneObject* o;
        // Copied at the look that first saw the shot, because the same pooled object may later be
        // sent out in another direction.
        Vec3 forward; // as it left
    };
    // Look appends to this and only the tests clear it. Clearing it does not bring back shots
    // still in the air, since outLast goes on holding them.
    std::vector<Shot> fired; // every shot seen leaving, in order

    WeaponTest() {
        // The manager has to exist before the next line, which takes the pools from its instance.
        world.CreateObject("GameManager")->AddComponent<GameManager>();
        pools = GameManager::Instance()->PoolManager.get();
        shooter = Actor("Shooter", 0, {0, 0, 0});
        muzzle = world.CreateObject("Muzzle", &shooter->object());
        // With the shooter at the origin, shots start at (0, 1, 0.5). The aim directions worked
        // out in the tests depend on these numbers.
        muzzle->SetLocalPosition({0, 1, 0.5f});
        target = Actor("Target", 1, {0, 0, 10});
        // Shots stand still at the muzzle for a while, then go home.
        bullet = world.CreateTemplate("Bullet");
        auto* col = bullet->AddComponent<SphereCollider>();
        col->IsTrigger = true;
        col->Radius = 0.1f;
        bullet->AddComponent<Strat_Projectile>();
        // One second, or 60 frames. The waits of 200 frames between cases rely on it to have the
        // bullets home before the next case starts.
        bullet->AddComponent<Strat_ProjPropagator>()->Lifetime = 1;
    }
    HC* Actor(const char* name, int team, Vec3 at) {
        SceneObject* o = world.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<CapsuleCollider>()->Center = {0, 1, 0};
        auto* hc = o->AddComponent<HC>();
        hc->Team = team;
        return hc;
    }
    // Adds the gun to the shooter with single shots and short delays. The delays are above zero on
    // purpose: the content check at the end of this file counts a ShotDelay of zero as a fault.
    // Tests change the fields afterwards, before the first frame.
    template <class W = Strat_BaseWeapon>
    W* Weapon() {
        auto* w = shooter->object().AddComponent<W>();
        w->Owner = shooter;
        w->MuzzlePar = muzzle;
        w->BulletTemplate = bullet->GetComponent<Strat_Projectile>();
        w->Damage = 5;
        w->BurstShotCount = 1;
        w->ShotDelay = 0.05f;
        w->FlareDelay = 0.05f;
        return w;
    }
    // Steps without pulling the trigger: nothing new is scheduled, but records already in TSH go
    // on counting down and may fire.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kDt);
            Look();
        }
    }
    void Look() {
        for (SceneObject* o : NewShots()) fired.push_back({o, o->forward()});
    }
    // Bullet copies out now that were not out at the last look.
    std::vector<SceneObject*> NewShots() {
        std::vector<SceneObject*> fresh;
        std::set<uint64_t> now;
        world.ForEachObject([&](SceneObject& o) {
            // The prefix picks out the pool's copies of the bullet template. Idle copies fail the
            // activeInTree check, so only those in use are left.
            if (o.isTemplate() || !o.activeInTree() || o.name().rfind("Bullet_", 0) != 0) return;
            now.insert(o.instanceId());
            if (!outLast.count(o.instanceId())) fresh.push_back(&o);
        });
        // Replaces the set instead of adding to it, so copies that went home are forgotten and
        // count as new when next taken.
        outLast = std::move(now);
        return fresh;
    }
    ToolBox::Pool& Bullets() { return pools->pools.at(int(PoolType::Bullets)); }
    // Counts the copies made from a template, in use or idle, by the template id stored with each
    // copy. Flashes and bombs are looked up in this same pool, so the template has to be given.
    size_t Copies(const SceneObject* templ) {
        size_t n = 0;
        for (const auto& [copy, t] : Bullets().cachedIds) n += t == templ->instanceId();
        return n;
    }
    // Only the copies waiting at home. When this equals Copies, none is out.
    size_t Idle(const SceneObject* templ) { return Bullets().cachedObjects[templ->instanceId()].size(); }
    // Frames with the trigger held; the records each TryShoot added, with their time.
    struct Scheduled {
        double at;
        // The shot's number as the weapon recorded it: from 0 in a burst with intervals, from 1 in
        // a salvo.
        int burstcount;
    };
    // Each round steps first and pulls afterwards, so a new record starts its countdown in the
    // following frame. Records are told apart by the growth of TSH across the call, which relies
    // on TryShoot adding at the end. Callers that ignore the times pass 0 for t0.
    std::vector<Scheduled> Hold(Strat_BaseWeapon* w, int frames, double t0) {
        std::vector<Scheduled> out;
        for (int i = 0; i < frames; ++i) {
            world.Step(kDt);
            Look();
            const size_t before = w->TSH.size();
            w->TryShoot();
            for (size_t k = before; k < w->TSH.size(); ++k)
                out.push_back({world.time().time - t0, w->TSH[k].burstcount});
        }
        return out;
    }
};

TEST_F(WeaponTest, ABurstOfThreeLeavesAtZeroPointTwoAndPointFourAndWidensItsSpread) {
    auto* w = Weapon();
    w->BurstShotCount = 3;
    w->ShootInterval = 0.2f;
    w->BurstInterval = 2;
    w->DeviationPerShot = 10;
    Frames(1);
    w->Target = target;
    // Hold steps before its first pull, so the clock is set one frame ahead and that pull reads as
    // time 0.
    const double t0 = world.time().time + kDt;
    // 150 frames are 2.5 s: enough for the second burst, which begins at 2 s and ends near 2.4 s,
    // and too short for a third at 4 s.
    std::vector<Scheduled> s = Hold(w, 150, t0);
    // Lets the last scheduled shot run out its three frames of delay and leave.
    Frames(10);
    const double at[] = {0, 0.2, 0.4, 2.0, 2.2, 2.4};
    ASSERT_EQ(s.size(), 6u);
    for (size_t i = 0; i < s.size(); ++i) {
        // A timer runs out on a frame: each interval may end up to a frame late.
        EXPECT_GE(s[i].at, at[i] - 1e-6) << i;
        // Lateness adds up along a burst: the third shot, due at 0.4 s, may come up to three
        // frames late, at about 0.45 s. The count starts over with the next burst.
        EXPECT_LE(s[i].at, at[i] + kDt * double(i % 3 + 1) + 1e-4) << i;
        EXPECT_EQ(s[i].burstcount, int(i % 3)) << i;
    }
    // The first shot of a burst flies straight at the aiming point; later ones spread.
    ASSERT_EQ(fired.size(), 6u);
    float widest = 0;
    for (size_t i = 0; i < fired.size(); ++i) {
        // From the muzzle down to the target's own position: one unit of drop over 9.5 ahead,
        // about 6 degrees below level.
        const Vec3 aim = glm::normalize(Vec3(0, 0, 10) - Vec3(0, 1, 0.5f));
        const float off = math::Angle(fired[i].forward, aim);
        const float d = 10.0f * float(i % 3);
        // The allowance grows by 10 degrees per shot. The factor is just above the square root of
        // two, which leaves room for a full deviation on two axes at once: about 14.1 degrees for
        // the second shot and 28.3 for the third.
        EXPECT_LE(off, d * 1.4143f + 1e-3f) << i;
        if (i % 3 == 0) { EXPECT_LT(off, 0.05f) << i; }
        widest = std::max(widest, off);
        EXPECT_EQ(fired[i].o->GetComponent<Strat_Projectile>()->ContactDamage, 5);
        EXPECT_EQ(fired[i].o->GetComponent<Strat_Projectile>()->Owner.get(), shooter);
    }
    // The checks above are upper limits and would pass with no spread at all, so one shot must be
    // seen to stray.
    EXPECT_GT(widest, 1);
}

TEST_F(WeaponTest, ASalvoSchedulesItsThreeShotsInOneFrameAndPlaysShootOnce) {
    // The smallest controller that can show the animation: idle comes first, and no transition
    // leads to shoot, so entering that state is not something the controller does by itself.
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = "Gun";
    ctrl->parameters.push_back({"shoot", AnimParamType::Trigger, 0});
    AnimLayer layer;
    layer.name = "Base";
    layer.states.resize(2);
    layer.states[0].name = "idle";
    layer.states[1].name = "shoot";
    ctrl->layers.push_back(layer);
    auto* anim = shooter->object().AddComponent<Animator>();
    anim->SetController(ctrl);
    int shootPlays = 0;
    anim->stateEntered.Add([&](int, std::string_view s) { shootPlays += s == "shoot"; });

    auto* w = Weapon();
    w->Anmtr = anim;
    w->BurstShotCount = 3;
    w->BurstIsSalvo = true;
    w->BurstInterval = 2;
    Frames(1);
    w->Target = target;
    std::vector<Scheduled> s = Hold(w, 150, world.time().time + kDt);
    ASSERT_EQ(s.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(s[i].at, 0, 1e-6) << i;
        // A salvo numbers its shots 1, 2, 3, where a burst with intervals numbers them 0, 1, 2.
        EXPECT_EQ(s[i].burstcount, int(i) + 1) << i;
        // The second salvo is compared shot by shot with the first, 2 s on, so all three must
        // again share a frame.
        EXPECT_NEAR(s[i + 3].at, 2, 1.5 * kDt) << i;
    }
    EXPECT_EQ(shootPlays, 2); // once per salvo
    EXPECT_FALSE(w->WeaponActive());
}

TEST_F(WeaponTest, LosingTheTargetMidBurstAbandonsTheRestButLetsScheduledShotsLeave) {
    auto* w = Weapon();
    w->BurstShotCount = 3;
    w->ShootInterval = 0.2f;
    w->BurstInterval = 2;
    w->ShotDelay = 0.15f;
    Frames(1);
    w->Target = target;
    const double t0 = world.time().time + kDt;
    // The first pull schedules one shot. The second is due after 0.2 s, or twelve frames, so three
    // frames cannot reach it.
    std::vector<Scheduled> s = Hold(w, 3, t0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(w->WeaponActive());
    w->Target = nullptr;
    Frames(1);
    // The first shot is still pending, with only three of its nine frames of delay gone.
    // WeaponActive therefore tells of an unfinished burst, not of shots waiting to leave.
    EXPECT_FALSE(w->WeaponActive());
    w->Target = target;
    std::vector<Scheduled> rest = Hold(w, 150, t0);
    Frames(10);
    ASSERT_FALSE(rest.empty());
    // The time is measured from the same t0 as the first burst, so the interval runs from that
    // burst's start and losing the target does not restart it.
    EXPECT_NEAR(rest[0].at, 2, 1.5 * kDt); // the next burst, not the second shot at 0.2
    EXPECT_EQ(rest[0].burstcount, 0);
    EXPECT_EQ(fired.size(), 1u + rest.size()); // the shot pending at the loss left too
}

// The cone is measured to one side of straight ahead: a target at (10, 0, 10) stands at 45 degrees
// and is outside a cone of 45.
TEST_F(WeaponTest, InAngleIsStrictlyInsideTheCone) {
    struct Case {
        float cone;
        Vec3 at;
        bool in;
    } cases[] = {
        {45, {0, 0, 10}, true},   // straight ahead
        {45, {10, 0, 10}, false}, // on the edge
        {90, {3, 0, 0}, false},   // on the edge
        {45, {4, 7, 10}, true},   // height does not count
        {0, {0, 0, 10}, false},   // a cone of 0 never fires
        {120, {0, 0, -5}, false}, // behind
    };
    auto* w = Weapon();
    Frames(1);
    EXPECT_FALSE(w->InAngle()); // no target
    w->Target = target;
    for (const Case& c : cases) {
        w->MaxAngleToShoot = c.cone;
        target->object().SetPosition(c.at);
        EXPECT_EQ(w->InAngle(), c.in) << c.cone << " " << c.at.x << "," << c.at.z;
    }
}

// The next test shows that a dead owner stops the timers. The shown objects must not stop with
// them, or the sight would stay lit on a corpse.
TEST_F(WeaponTest, ObjectsShownWhileShootingFollowHavingATargetEvenWhenTheOwnerIsDead) {
    SceneObject* sight = world.CreateObject("Sight", &shooter->object());
    auto* w = Weapon();
    // Set before the first frame, because that is when the weapon hides them.
    w->enable_on_shooting = {sight};
    Frames(1);
    EXPECT_FALSE(sight->activeSelf()); // hidden at start
    w->Target = target;
    Frames(1);
    EXPECT_TRUE(sight->activeSelf());
    EXPECT_TRUE(w->last_target_flag);
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    shooter->DealDamage(kill);
    w->Target = nullptr;
    Frames(1);
    EXPECT_FALSE(sight->activeSelf());
    EXPECT_FALSE(w->last_target_flag);
}

TEST_F(WeaponTest, WhileTheOwnerIsDeadTimersAndPendingShotsAreFrozen) {
    auto* w = Weapon();
    w->ShotDelay = 0.5f;
    Frames(1);
    w->Target = target;
    Hold(w, 1, 0);
    ASSERT_EQ(w->TSH.size(), 1u);
    // Uses up 0.1 s of the 0.5 s delay, so about 0.4 s is left when the owner dies.
    Frames(6);
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    shooter->DealDamage(kill);
    const float left = w->TSH[0].shotdelay;
    Frames(120);
    EXPECT_TRUE(fired.empty());
    ASSERT_EQ(w->TSH.size(), 1u);
    // Compared exactly: two seconds of frames must not take even a rounding step off the delay.
    EXPECT_EQ(w->TSH[0].shotdelay, left);
    // Revived: the shot leaves after what was left of its delay.
    shooter->Alive = true;
    shooter->CurrentHealth = shooter->MaxHealth;
    // About 24 frames are left. Nothing may leave after 22 of them, and the shot must be out four
    // frames later.
    Frames(int(left / kDt) - 2);
    EXPECT_TRUE(fired.empty());
    Frames(4);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(WeaponTest, ResetShootingDropsPendingShotsAndArmsTheFirstDelayAgain) {
    auto* w = Weapon();
    w->FirstDelay = 0.5f;
    w->ShotDelay = 1;
    w->BurstInterval = 1;
    Frames(1);
    w->Target = target;
    // 0.75 s of trigger: the first shot is scheduled at 0.5 s and, with a delay of 1 s, is still
    // pending when the reset comes.
    std::vector<Scheduled> s = Hold(w, 45, world.time().time + kDt);
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(s[0].at, 0.5, 1.5 * kDt);
    w->ResetShooting();
    EXPECT_TRUE(w->TSH.empty());
    Frames(60); // only frames with a trigger pull count down the first delay
    s = Hold(w, 45, world.time().time + kDt);
    ASSERT_FALSE(s.empty());
    // Had the sixty idle frames counted, this shot would have been scheduled on the first pull,
    // near time 0.
    EXPECT_NEAR(s[0].at, 0.5, 1.5 * kDt);
    Frames(120);
    EXPECT_EQ(fired.size(), 1u); // the one dropped by the reset never left
}

TEST_F(WeaponTest, ShotsWithoutAUsableAimingPointFollowTheMuzzle) {
    muzzle->SetLocalRotation(math::Euler(0, 20, 0));
    SceneObject* atMuzzle = world.CreateObject("AtMuzzle");
    SceneObject* aside = world.CreateObject("Aside");
    aside->SetPosition({3, 1, 10});
    struct Case {
        const char* what;
        std::vector<Ref<SceneObject>> points;
        Vec3 expect; // forward of the shot
    } cases[] = {
        {"no aiming points", {}, math::Forward(math::Euler(0, 20, 0))},
        {"aiming point at the muzzle", {atMuzzle}, math::Forward(math::Euler(0, 20, 0))},
        {"an aiming point", {aside}, glm::normalize(Vec3(3, 0, 9.5f))},
    };
    auto* w = Weapon();
    Frames(1);
    // Placed exactly on the muzzle, so the direction to it has no length. Normalizing that would
    // give NaN, which the last check of the loop looks for.
    atMuzzle->SetPosition(muzzle->position());
    w->Target = target;
    for (const Case& c : cases) {
        target->BulletTargets = c.points;
        fired.clear();
        Hold(w, 1, 0);
        Frames(10);
        ASSERT_EQ(fired.size(), 1u) << c.what;
        // The muzzle points 20 degrees to the side and the aside point lies at about 17.5, so this
        // tolerance tells the two directions apart.
        EXPECT_LT(math::Angle(fired[0].forward, c.expect), 0.05f) << c.what;
        EXPECT_FALSE(std::isnan(fired[0].o->rotation().w)) << c.what;
    }
}

TEST_F(WeaponTest, AGroundShotFromLowDownLandsAtOnceAndAHigherOneFlies) {
    SceneObject* blast = world.CreateTemplate("Blast");
    auto* bp = blast->AddComponent<Strat_Projectile>();
    bp->destroyByTime = true;
    bp->Lifetime = 0.5f;
    bullet->AddComponent<Strat_Projectile_Explosion>()->ExplosionTemplate = bp;
    auto* w = Weapon();
    w->target_is_ground = true;
    // The aiming point is the target itself, one unit up. A ground shot has to drop it to (0, 0,
    // 10), and both branches below check against that point.
    target->BulletTargets = {&target->object()};
    target->object().SetPosition({0, 1, 10}); // the aiming point is up in the air
    Frames(1);
    w->Target = target;
    struct Case {
        float muzzleHeight;
        bool lands;
    } cases[] = {{0.2f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        muzzle->SetLocalPosition({0, c.muzzleHeight, 0.5f});
        fired.clear();
        Hold(w, 1, 0);
        // The shot delay is three frames, so the shot is due within these four.
        Frames(4);
        SceneObject* landed = nullptr;
        world.ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && o.activeInTree() && o.name().rfind("Blast_", 0) == 0) landed = &o;
        });
        if (c.lands) {
            EXPECT_TRUE(fired.empty()); // never flew: home within its firing frame
            ASSERT_NE(landed, nullptr);
            EXPECT_NEAR(glm::distance(landed->position(), Vec3(0, 0, 10)), 0, 1e-4f);
            // The bullet is already back in the pool although its lifetime is a full second.
            EXPECT_EQ(Idle(bullet), 1u);
        } else {
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(landed, nullptr);
            const Vec3 aim = glm::normalize(Vec3(0, 0, 10) - Vec3(0, 1, 0.5f));
            // Aiming at the raised point would give a level shot, about 6 degrees off this
            // direction.
            EXPECT_LT(math::Angle(fired[0].forward, aim), 0.05f); // at the ground point
        }
        // Outlasts the bullet's 1 s and the blast's 0.5 s, so the next case does not find this
        // one's blast.
        Frames(200);
    }
}

TEST_F(WeaponTest, FlashesGoHomeAndFinishedRecordsAreDropped) {
    SceneObject* flash = world.CreateTemplate("Flash");
    flash->AddComponent<Strat_FxLifetime>()->Lifespan = 0.1f;
    // The second pass runs without a flash template: shots must leave and records must be dropped
    // just the same when there is no flare to play.
    for (bool withFlash : {true, false}) {
        auto* w = Weapon();
        if (withFlash) w->MuzzleFlareTemplate = flash;
        w->BurstShotCount = 3;
        w->ShootInterval = 0.2f;
        w->BurstInterval = 5;
        w->FlareDelay = 0.02f;
        Frames(1);
        w->Target = target;
        fired.clear();
        bool sawFlash = false;
        // One frame at a time, so the muzzle's children can be checked while a flash is showing.
        // With a burst interval of 5 s only one burst fits in.
        for (int i = 0; i < 60; ++i) {
            Hold(w, 1, 0);
            for (SceneObject* c : muzzle->children())
                if (c->activeSelf() && c->name().rfind("Flash", 0) == 0) {
                    sawFlash = true;
                    EXPECT_EQ(c->localPosition(), Vec3(0));
                }
        }
        Frames(30);
        EXPECT_EQ(fired.size(), 3u) << withFlash;
        EXPECT_TRUE(w->TSH.empty()) << withFlash;
        EXPECT_EQ(sawFlash, withFlash);
        EXPECT_EQ(Idle(flash), Copies(flash)) << withFlash; // every flash back in its pool
        // Going home also takes the flash off the muzzle; otherwise children would pile up there
        // with every shot.
        EXPECT_TRUE(muzzle->children().empty()) << withFlash;
        // The next pass adds its own weapon to the same shooter, and two guns would spoil the
        // count of three shots.
        world.Destroy(w);
        Frames(200);
    }
    // Without this, the idle check above could pass with no flash made, as zero equals zero.
    EXPECT_GE(Copies(flash), 1u);
}

// The same range with a launcher. Its bombs are named after another template, so Look does not
// collect them and Launched has to find them.
struct GrenadeTest : WeaponTest {
    SceneObject* bombT = nullptr;
    Strat_GrenadeLauncher* gl = nullptr;
    GrenadeTest() {
        bombT = world.CreateTemplate("Bomb");
        auto* body = bombT->AddComponent<PhysicsBody>();
        auto* col = bombT->AddComponent<SphereCollider>();
        col->IsTrigger = true;
        auto* bomb = bombT->AddComponent<Strat_BombPropagator>();
        bomb->m_Rigidbody = body;
        bomb->projectile = bombT->AddComponent<Strat_Projectile>();
        gl = Weapon<Strat_GrenadeLauncher>();
        gl->bombTemplate = bomb;
        muzzle->SetLocalRotation(math::Euler(-45, 0, 0)); // pitched up
    }
    Strat_BombPropagator* Launched() {
        Strat_BombPropagator* out = nullptr;
        world.ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && o.activeInTree() && o.name().rfind("Bomb_", 0) == 0)
                out = o.GetComponent<Strat_BombPropagator>();
        });
        return out;
    }
};

TEST_F(GrenadeTest, ATargetTenAwayIsLobbedAtAboutSevenPointThreeEight) {
    Frames(1);
    gl->Target = target;
    Hold(gl, 1, 0);
    Strat_BombPropagator* bomb = nullptr;
    // Stops in the frame the bomb appears, so its velocity is read before gravity has had time to
    // bend it.
    for (int i = 0; i < 10 && !bomb; ++i) {
        world.Step(kDt);
        bomb = Launched();
    }
    ASSERT_NE(bomb, nullptr);
    const Vec3 v = bomb->Velocity();
    EXPECT_NEAR(glm::length(v), 7.38f, 0.01f);
    EXPECT_LT(math::Angle(v, muzzle->forward()), 0.05f); // the muzzle's pitch is the angle
    EXPECT_EQ(bomb->projectile->Owner.get(), shooter);
    EXPECT_EQ(bomb->projectile->ContactDamage, 5);

    // A share of gravity that is not positive gives no speed, never a NaN.
    SceneObject* odd = world.CreateTemplate("Odd");
    auto* oddBomb = odd->AddComponent<Strat_BombPropagator>();
    oddBomb->GravityModifier = -1;
    EXPECT_EQ(gl->CalculateVelocity(*oddBomb, {0, 0, 0}, {0, 0, 10}), Vec3(0));
    // Start and end are the same point: with no distance to cover, the answer is zero speed here
    // too.
    EXPECT_EQ(gl->CalculateVelocity(*bomb, {0, 0, 0}, {0, 0, 0}), Vec3(0));
}

// A plain weapon lets a pending shot leave after its target is lost. A launcher works out its
// throw from the target's position, so with no target the record is dropped.
TEST_F(GrenadeTest, AShotDueWhileTheTargetIsEmptyIsDropped) {
    gl->ShotDelay = 0.2f;
    Frames(1);
    gl->Target = target;
    Hold(gl, 1, 0);
    ASSERT_EQ(gl->TSH.size(), 1u);
    gl->Target = nullptr; // the owner re-choosing
    Frames(20);
    // No bomb was even made, so the shot was given up before anything was asked of the pool.
    EXPECT_EQ(Copies(bombT), 0u);
    EXPECT_TRUE(gl->TSH.empty());
}

TEST(WeaponContentTest, DelaysThatNeverRunOutAndMissingTemplatesAreFaults) {
    testing::TempDir content;
    content.Write("templates/Slug.json", R"({ "name": "Slug", "components": [
        { "type": "SphereCollider", "IsTrigger": true }, { "type": "Strat_Projectile" } ] })");
    content.Write("templates/Flash.json", R"({ "name": "Flash", "components": [
        { "type": "Strat_FxLifetime", "Lifespan": 0.1 } ] })");
    // Has no Strat_FxLifetime to end it, which makes it a fault when used as a muzzle flash.
    content.Write("templates/Smoke.json", R"({ "name": "Smoke" })");
    content.Write("templates/Lob.json", R"({ "name": "Lob", "components": [
        { "type": "Strat_BombPropagator" } ] })");
    // NoFlash has a FlareDelay of 0 and is still in order, since it has no flash to wait for; Bad
    // has the same delay with a flash and is at fault. Lobber must name a bombTemplate but may
    // leave out BulletTemplate.
    content.Write("scenes/Range.json", R"({ "objects": [
        { "name": "Good", "components": [ { "type": "Strat_BaseWeapon", "ShotDelay": 0.1, "FlareDelay": 0.05,
            "BulletTemplate": "@Slug", "MuzzleFlareTemplate": "@Flash" } ] },
        { "name": "NoFlash", "components": [ { "type": "Strat_BaseWeapon", "ShotDelay": 0.1, "FlareDelay": 0,
            "BulletTemplate": "@Slug" } ] },
        { "name": "Bad", "components": [ { "type": "Strat_BaseWeapon", "ShotDelay": 0, "FlareDelay": 0,
            "MuzzleFlareTemplate": "@Smoke" } ] },
        { "name": "Lobber", "components": [ { "type": "Strat_GrenadeLauncher", "ShotDelay": 0.1 } ] } ] })");
    WorldConfig config;
    config.contentDir = content.path();
    World world(config);
    std::vector<std::string> faults;
    // Keeps only the file name, as the temporary folder differs from run to run.
    for (const LoadError& e : world.content().CheckAll())
        faults.push_back(e.file.substr(e.file.rfind('/') + 1) + " " + e.objectPath + " " + e.component + "." +
                         e.field);
    // Sorted so the comparison does not depend on the order in which the files are checked.
    std::sort(faults.begin(), faults.end());
    // The whole list is compared, so a fault reported for Good, NoFlash, Slug or Flash would fail
    // the test as surely as a missing one.
    EXPECT_EQ(faults, (std::vector<std::string>{
                          "Lob.json /Lob Strat_BombPropagator.m_Rigidbody",
                          "Lob.json /Lob Strat_BombPropagator.projectile",
                          "Range.json /Bad Strat_BaseWeapon.BulletTemplate",
                          "Range.json /Bad Strat_BaseWeapon.FlareDelay",
                          "Range.json /Bad Strat_BaseWeapon.MuzzleFlareTemplate",
                          "Range.json /Bad Strat_BaseWeapon.ShotDelay",
                          "Range.json /Lobber Strat_GrenadeLauncher.bombTemplate",
                      }));
}

} // namespace
} // namespace strat
