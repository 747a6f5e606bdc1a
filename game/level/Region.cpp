/*
 * Runs one region's fight from countdown to capture. StartRegion starts a coroutine that counts
 * down, enables the guards, polls until they are beaten and then switches the wave system on.
 * Meanwhile OnTick waits for the waves to end, and the damage and death handlers hung up in
 * OnStart react to the boss. Both ways of winning meet in Won, which opens the flag;
 * RegionCaptured then closes the region and saves progress. BossAgroed_, bossDead_,
 * aftwaveenabled_ and captured_ are only ever set, never cleared, which keeps each step from
 * happening twice.
 */
#include "game/level/Region.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/level/EnemySpawner.h"
#include "game/level/ILevelCheckpoint.h"
#include "game/level/LevelLinks.h"
#include "game/level/MovePath.h"
#include "game/level/RoadLine.h"
#include "game/level/Strat_LevelManager.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/level/Strat_WaveSystem.h"
#include "game/meta/PlayerData.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_BaseGunnerEnemy.h"

#include <fmt/format.h>

#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Region)

namespace {
// Empty entries in the list are skipped, so a scene may leave slots unfilled.
void SetActive(const std::vector<Ref<SceneObject>>& list, bool on) {
    for (const Ref<SceneObject>& o : list)
        if (SceneObject* obj = o.get()) obj->SetActive(on);
}
// Switches the whole scene object, unlike EnableEnemy, which only enables components on it.
void SetActive(const Ref<Strat_BaseGunnerEnemy>& e, bool on) {
    if (Strat_BaseGunnerEnemy* enemy = e.get()) enemy->object().SetActive(on);
}
} // namespace

void Region::Reflect(Reflector& r) {
    r("RegionID", RegionID)("RegionBossWalker", RegionBossWalker)("RegionBossShooter", RegionBossShooter);
    r("RegionWaves", RegionWaves)("RegionEnemyObjects", RegionEnemyObjects)("RegionAllyObjects",
                                                                            RegionAllyObjects);
    r("AfterWavesCompleted", AfterWavesCompleted)("PlayerBase", PlayerBase)("EnemiesInRegion",
                                                                            EnemiesInRegion);
    r("BaseAttackPath", BaseAttackPath)("FlagTriggerCollider", FlagTriggerCollider);
    r("PlayerStartPoint", PlayerStartPoint)("RoadLine", RoadLine)("RedLineID", RedLineID)("GreenLineID",
                                                                                          GreenLineID);
}

void Region::CheckContent(std::vector<FieldFault>& faults) const {
    if (!RegionWaves)
        faults.push_back({"RegionWaves", "names no Strat_WaveSystem: a region needs its waves"});
    if (RegionBossShooter && !RegionBossWalker)
        faults.push_back(
            {"RegionBossShooter", "a shooter needs a RegionBossWalker: without one no boss wave is formed"});
    // Inside the class the member RoadLine hides the type of the same name, hence the ::strat::
    // prefix here and below.
    if (const ::strat::RoadLine* road = RoadLine.get()) {
        if (std::string why = road->RedFault(RedLineID); !why.empty())
            faults.push_back(
                {"RedLineID", fmt::format("the red line {} cannot be drawn: {}", RedLineID, why)});
        if (std::string why = road->GreenFault(GreenLineID); !why.empty())
            faults.push_back(
                {"GreenLineID", fmt::format("the green line {} cannot be drawn: {}", GreenLineID, why)});
    }
    // The wave system turns the road green by its own nextRegionNum, so that number is checked as
    // well as GreenLineID. GreenFault is asked of the concrete RoadLine; if the cast yields null,
    // this check is skipped.
    if (const Strat_WaveSystem* w = RegionWaves.get())
        if (const auto* road = dynamic_cast<const ::strat::RoadLine*>(w->roadLine.get()))
            if (std::string why = road->GreenFault(w->nextRegionNum); !why.empty())
                faults.push_back(
                    {"RegionWaves", fmt::format("its nextRegionNum {} cannot turn the road green: {}",
                                                w->nextRegionNum, why)});
}

void Region::OnStart() {
    // Held weakly: a boss may outlive the region when a scene goes away.
    const Ref<Region> self(this);
    // One handler serves both boss forms: a hit on either sends the walker, and BossAgroed_ makes
    // later hits do nothing.
    auto attacked = [self](const Strat_DamageInstance& d) {
        if (Region* r = self.get()) r->BossAttacked(d);
    };
    if (Strat_BaseGunnerEnemy* walker = RegionBossWalker.get())
        if (Strat_HealthController* hc = walker->Owner.get()) {
            hc->OnDamage.Add(attacked);
            // Only the walker gets a death handler, so the shooter's death by itself does not win
            // the fight.
            hc->OnDeath.Add([self](const Strat_DamageInstance& d) {
                if (Region* r = self.get()) r->BossDied(d);
            });
        }
    if (Strat_BaseGunnerEnemy* shooter = RegionBossShooter.get()) {
        if (Strat_HealthController* hc = shooter->Owner.get()) hc->OnDamage.Add(attacked);
        // Without a walker there is no boss to send as the last wave (a content fault).
        Strat_BaseGunnerEnemy* walker = RegionBossWalker.get();
        if (Strat_WaveSystem* waves = RegionWaves.get(); waves && walker && walker->Owner)
            waves->AddBossToWaves(walker->Owner.get());
    }
}

void Region::StartRegion() {
    if (captured_) return; // a live start trigger of a taken region must not start it again
    StartRoutine(ActivateEnemiesDelayCor());
    // The shooter is enabled here, while the guards wait for the countdown in
    // ActivateEnemiesDelayCor.
    if (Strat_BaseGunnerEnemy* shooter = RegionBossShooter.get()) EnableEnemy(*shooter);
}

const std::vector<Vec3>& Region::CompiledPath() {
    // The flag, not an empty list, marks the path as built: a region without a BaseAttackPath asks
    // once and keeps an empty path. Points moved after the first call are not picked up.
    if (!compiled_) {
        if (const MovePath* p = BaseAttackPath.get()) CompiledBaseAttackPath = p->GetPath();
        compiled_ = true;
    }
    return CompiledBaseAttackPath;
}

// Guards, shooter and walker all go through here and get the same base-attack path. It enables
// components only, so the object itself must already be active, as EnableBoss sees to for the
// walker.
void Region::EnableEnemy(Strat_BaseGunnerEnemy& E) {
    const std::vector<Vec3>& path = CompiledPath();
    E.SetEnabled(true);
    if (Strat_HealthController* hc = E.Owner.get()) hc->SetEnabled(true);
    E.TrgPoint = path;
}

void Region::EnableBoss() {
    Strat_BaseGunnerEnemy* walker = RegionBossWalker.get();
    // Hits and the end of the waves can both lead here, so a dead boss or a captured region has to
    // be refused at this point.
    if (!walker || bossDead_ || captured_) return;
    // From here on BossAttacked and OnTick see the walker as sent and do not call this again.
    BossAgroed_ = true;
    SetActive(RegionBossShooter, false);
    walker->object().SetActive(true);
    EnableEnemy(*walker);
}

void Region::BossAttacked(const Strat_DamageInstance&) {
    if (RegionBossWalker && !BossAgroed_) EnableBoss();
}

void Region::BossDied(const Strat_DamageInstance&) {
    // Set before Won so that a hit reported after the death cannot bring the walker back through
    // EnableBoss.
    bossDead_ = true;
    Won();
}

void Region::Won() {
    // A hit can draw the walker out early, so it may die while waves are still running; they are
    // closed here.
    if (Strat_WaveSystem* waves = RegionWaves.get()) waves->ForceComplete();
    if (Collider* flag = FlagTriggerCollider.get()) flag->SetEnabled(true);
    // The after-wave objects and the green line are handled once. A repeated win stops here, so it
    // cannot show the objects again or repaint the road.
    if (aftwaveenabled_) return;
    aftwaveenabled_ = true;
    SetActive(AfterWavesCompleted, true);
    if (::strat::RoadLine* road = RoadLine.get()) road->SetGreenLine(GreenLineID);
}

void Region::OnTick() {
    if (captured_) return;
    const Strat_WaveSystem* waves = RegionWaves.get();
    if (!waves || !waves->WavesEnded) return;
    // With a walker, the end of the waves is not yet a win: the method returns on each tick and
    // leaves Won to BossDied.
    if (RegionBossWalker) {
        // Sent once; its death (BossDied) wins the fight.
        if (!BossAgroed_) EnableBoss();
        return;
    }
    Won();
    // Nothing is left to watch for in a region without a walker; left enabled, it would call Won
    // again on later ticks.
    SetEnabled(false);
}

Routine Region::ActivateEnemiesDelayCor() {
    Strat_LevelManager* manager = Strat_LevelManager::Instance(world());
    // Shows "2", waits a second, shows "1", waits again: the guards are enabled about two seconds
    // after the start.
    for (int s = 2; s >= 1; --s) {
        if (manager) manager->SetText(std::to_string(s));
        co_await WaitSeconds{1};
        // The manager is looked up again after each wait, because the pointer from before the
        // suspension may no longer be valid.
        manager = Strat_LevelManager::Instance(world());
    }
    Strat_WaveSystem* waves = RegionWaves.get();
    // Must come before the count below, or empty waves would be part of the total. With 4 waves
    // left the text reads "Wave 1/5".
    if (waves) waves->ClearEmptyWaves();
    if (manager && waves) manager->ShowWaveNum(fmt::format("Wave {0}/{1}", 1, waves->Waves.size() + 1));
    for (const Ref<Strat_BaseGunnerEnemy>& g : EnemiesInRegion)
        if (Strat_BaseGunnerEnemy* guard = g.get()) EnableEnemy(*guard);
    co_await StartGuardCor();
}

Routine Region::StartGuardCor() {
    for (;;) {
        // Each pass assumes the guards are beaten until a living one is found. With an empty
        // EnemiesInRegion the waves therefore start on the first pass.
        isGuardsDefeated_ = true;
        for (const Ref<Strat_BaseGunnerEnemy>& g : EnemiesInRegion) {
            const Strat_BaseGunnerEnemy* guard = g.get();
            // A guard that is gone, or has no health controller, counts as beaten; otherwise it
            // could hold back the waves forever.
            const Strat_HealthController* hc = guard ? guard->Owner.get() : nullptr;
            if (hc && hc->PercentHealth() > 0) {
                isGuardsDefeated_ = false;
                break;
            }
        }
        if (isGuardsDefeated_) {
            if (Strat_WaveSystem* waves = RegionWaves.get()) {
                waves->object().SetActive(true);
                waves->SetEnabled(true);
            }
            co_await WaitEndOfFrame{};
            co_return;
        }
        // Health is polled once a second, so the waves can start up to about a second after the
        // last guard falls.
        co_await WaitSeconds{1};
    }
}

void Region::MarkCaptured() {
    // Set first: StartRegion, EnableBoss and OnTick all return early once it is true. The method
    // changes only the scene and writes no player data, so it can also restore a region that was
    // taken earlier.
    captured_ = true;
    SetActive(RegionBossWalker, false);
    SetActive(RegionBossShooter, false);
    for (const Ref<Strat_BaseGunnerEnemy>& g : EnemiesInRegion) SetActive(g, false);
    SetActive(RegionEnemyObjects, false);
    SetActive(AfterWavesCompleted, false);
    SetActive(RegionAllyObjects, true);
    if (Strat_WaveSystem* waves = RegionWaves.get()) waves->object().SetActive(false);
    if (::strat::RoadLine* road = RoadLine.get()) road->SetRedLine(RedLineID);
    if (Strat_WaveSystem* waves = RegionWaves.get()) waves->SetEnabled(false);
}

void Region::RegionCaptured() {
    MarkCaptured();
    PlayerData& data = *PlayerData::CurrentData(world());
    data.lastCompletedRegion = RegionID;
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world()))
        if (Strat_UIConditionSlider* slider = m->conditionSlider.get()) slider->RefreshSlider(0);
    // A dead character's stack was scattered at its death: the coins of the last checkpoint stay.
    if (const Strat_Player* player = Strat_Player::Instance(world())) {
        const Strat_HealthController* hc = player->MyHealthController.get();
        // A character without a health controller counts as alive, so its gold is still recorded.
        const bool alive = !hc || (hc->Alive && hc->PercentHealth() > 0);
        if (const auto* collector = player->GetComponent<Strat_ResCollector>(); collector && alive)
            data.CoinsInScene = collector->ResCount(Strat_ResEnum::gold);
    }
    // Saved after both lastCompletedRegion and CoinsInScene are set, so that the two belong to the
    // same save.
    data.SaveData();
    // The units carried now are what a resume at this checkpoint gives back.
    if (ILevelCheckpoint* checkpoint = LevelLinks::Of(world()).checkpoint()) checkpoint->SaveBoxedSoldiers();
}

void Region::EnableBase() {
    if (SceneObject* base = PlayerBase.get()) base->SetActive(true);
}

void Region::DisableBase() {
    if (SceneObject* base = PlayerBase.get()) base->SetActive(false);
}

} // namespace strat
