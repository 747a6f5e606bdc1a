/*
 * Runs a region's waves as a two-state machine on WaveInProgress: between waves the tick counts
 * _tmr down and starts the next wave, and during a wave it spawns, gathers members in CurrentWave
 * and ends the wave once nobody is alive or still to come. WaveID moves on only when a wave ends,
 * and equals the number of waves once all are finished. delay_timer runs through both states, so
 * the player sees one unbroken countdown. Empty waves are removed at start, before any index is
 * used.
 */
#include "game/level/Strat_WaveSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiRect.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/Extensions.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/level/EnemySpawner.h"
#include "game/level/IRoadLine.h"
#include "game/level/LevelLinks.h"
#include "game/level/MovePath.h"
#include "game/level/Strat_LevelManager.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/level/ui_WorldOffscreenPointer.h"
#include "game/meta/GameManager.h"
#include "game/units/IWaveSpawnable.h"
#include "game/units/Strat_BaseGunnerEnemy.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_WaveSystem)

namespace {
// Kept per world: the cached system that Instance returns, and the hub's callback, which can be
// set before any wave system has started.
struct WaveHooks : WorldSystem {
    Ref<Strat_WaveSystem> instance;
    std::function<void()> hubWaveEnded;
};

// Alive while its controller exists, is not being destroyed and has health left.
bool IsAlive(const Ref<Strat_HealthController>& member) {
    const Strat_HealthController* hc = member.get();
    return hc && !hc->destroyQueued() && !hc->object().destroyQueued() && hc->PercentHealth() > 0;
}

// What a descriptor needs to spawn anything; one that lacks it counts as spawned.
bool CanSpawn(const Strat_WaveSystem::WaveEnemyDescriptor& d) {
    // SpawnOne uses all of these without checking them again, so it may only be called after this
    // returned true.
    const EnemySpawner* s = d.Spawner.get();
    return d.Enemy && s && s->SpawnPoint && s->MovePath;
}

// Whole seconds of a countdown, truncated, kept in int range.
int WholeSeconds(float t) {
    // Only NaN differs from itself. It would pass through the clamp, and converting it to int is
    // undefined.
    if (!(t == t)) return 0;
    return int(std::clamp(t, -2e9f, 2e9f));
}
} // namespace

bool Strat_WaveSystem::WaveDescriptor::IsEmpty() const {
    // Summed in 64 bits so that large counts cannot overflow. A negative Count adds nothing and
    // cannot cancel out another entry.
    long long n = static_cast<long long>(premadeEnemies.size());
    for (const WaveEnemyDescriptor& d : WaveContent) n += std::max(d.Count, 0);
    return n == 0;
}

float Strat_WaveSystem::WaveDescriptor::GetStartDelay() const {
    float delay = 0;
    bool any = false;
    for (const WaveEnemyDescriptor& d : WaveContent)
        if (d.Count > 0 && (!any || d.FirstSpawnDelay < delay)) {
            delay = d.FirstSpawnDelay;
            any = true;
        }
    return delay;
}

Strat_WaveSystem* Strat_WaveSystem::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

Strat_WaveSystem* Strat_WaveSystem::Instance(World& world) {
    WaveHooks& hooks = world.System<WaveHooks>();
    // A cached system that is gone or about to be destroyed is dropped, and the level's registered
    // wave progress is tried instead.
    if (Strat_WaveSystem* s = hooks.instance.get(); s && !s->destroyQueued()) return s;
    hooks.instance = nullptr;
    if (IWaveProgress* live = LevelLinks::Of(world).waves())
        if (auto* s = dynamic_cast<Strat_WaveSystem*>(live)) hooks.instance = s;
    return hooks.instance.get();
}

std::function<void()>& Strat_WaveSystem::HubWaveEnded(World& world) {
    return world.System<WaveHooks>().hubWaveEnded;
}

void Strat_WaveSystem::Reflect(Reflector& r) {
    r("Waves", Waves)("DowntimeTime", DowntimeTime)("StartTime", StartTime);
    r("roadLine", roadLine)("nextRegionNum", nextRegionNum);
}

void Strat_WaveSystem::CheckContent(std::vector<FieldFault>& faults) const {
    for (size_t w = 0; w < Waves.size(); ++w) {
        const WaveDescriptor& wave = Waves[w];
        for (size_t i = 0; i < wave.WaveContent.size(); ++i) {
            const WaveEnemyDescriptor& d = wave.WaveContent[i];
            const std::string at = fmt::format("Waves[{}].WaveContent[{}].", w, i);
            if (d.Count < 0)
                faults.push_back({at + "Count", fmt::format("must not be negative, got {}", d.Count)});
            if (d.Count <= 0) continue; // spawns nothing: nothing else matters
            if (!d.Enemy) faults.push_back({at + "Enemy", "names no enemy template"});
            const EnemySpawner* s = d.Spawner.get();
            if (!s) {
                faults.push_back({at + "Spawner", "names no EnemySpawner"});
                // The checks below read the spawner, so an entry without one stops here.
                continue;
            }
            if (!s->SpawnPoint) faults.push_back({at + "Spawner", "its EnemySpawner has no SpawnPoint"});
            if (!s->MovePath) faults.push_back({at + "Spawner", "its EnemySpawner has no MovePath"});
        }
    }
}

void Strat_WaveSystem::OnCreate() {
    // Skipped when LinkMarkers was already called from outside.
    if (!linked_) LinkMarkers();
}

void Strat_WaveSystem::OnStart() {
    _tmr = StartTime;
    world().System<WaveHooks>().instance = this;
    for (const Ref<ui_WorldOffscreenPointer>& p : MyPointers)
        if (ui_WorldOffscreenPointer* pointer = p.get()) {
            pointer->object().SetActive(true);
            pointer->SetEnabled(true);
        }
    ClearEmptyWaves();
}

void Strat_WaveSystem::LinkMarkers() {
    linked_ = true;
    MyPointers.clear();
    for (const WaveDescriptor& wave : Waves)
        for (const WaveEnemyDescriptor& d : wave.WaveContent) {
            const EnemySpawner* s = d.Spawner.get();
            if (!s) continue;
            if (auto* pointer = s->object().GetComponentInChildren<ui_WorldOffscreenPointer>()) {
                // Markers stay disabled until OnStart enables them for this region.
                pointer->SetEnabled(false);
                MyPointers.emplace_back(pointer);
            }
        }
    // If this system's own object is inactive, its markers are hidden completely; OnStart makes
    // them active again.
    if (!object().activeSelf())
        for (const Ref<ui_WorldOffscreenPointer>& p : MyPointers)
            if (ui_WorldOffscreenPointer* pointer = p.get()) pointer->object().SetActive(false);
}

void Strat_WaveSystem::ClearEmptyWaves() {
    // Removal shifts the later waves down, so it must happen before WaveID points at one. It also
    // keeps empty waves out of the total shown on the banner.
    std::erase_if(Waves, [](const WaveDescriptor& w) { return w.IsEmpty(); });
}

// Appends a wave without spawn entries, so its start delay is 0 and StartWave activates the boss.
// Growing Waves can move its elements, so no reference to a wave may be kept across this call.
void Strat_WaveSystem::AddBossToWaves(Strat_HealthController* healthController) {
    WaveDescriptor boss;
    boss.premadeEnemies.emplace_back(healthController);
    Waves.push_back(std::move(boss));
}

void Strat_WaveSystem::StartWave() {
    // Nothing to start (no waves, or all run): a wave flagged as running here would never end.
    if (WaveID < 0 || WaveID >= int(Waves.size())) return;
    CurrentWave.clear();
    WaveDescriptor& wave = Waves[size_t(WaveID)];
    // Only the cooldown is prepared here; _spawned keeps its value.
    for (WaveEnemyDescriptor& d : wave.WaveContent) d._spwncd = d.FirstSpawnDelay;
    for (const Ref<Strat_HealthController>& e : wave.premadeEnemies)
        if (Strat_HealthController* hc = e.get()) {
            hc->object().SetActive(true);
            hc->SetEnabled(true);
        }
    WaveInProgress = true;
    delay_ready = false;
    // Replaces what is left of the countdown with the wave's own delay, which TickWave goes on
    // counting.
    delay_timer = wave.GetStartDelay();
    // Raised last, when the wave's state is complete and the reference to it is no longer used, so
    // a listener may add waves.
    OnWaveStarted();
}

void Strat_WaveSystem::ForceComplete() {
    if (WavesEnded) return; // once: listeners switch things only at the end
    WaveInProgress = false;
    OnAllWavesCompleted();
    Finish();
}

void Strat_WaveSystem::Finish() {
    for (const Ref<ui_WorldOffscreenPointer>& p : MyPointers)
        if (ui_WorldOffscreenPointer* pointer = p.get()) pointer->object().SetActive(false);
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world())) m->HideWaveNum();
    WavesEnded = true;
    // Puts the index past the last wave, so the tick between waves has nothing left to count or
    // start.
    WaveID = int(Waves.size());
    if (IRoadLine* road = roadLine.get()) road->SetGreenLine(nextRegionNum);
}

int Strat_WaveSystem::WaveMembersAlive() const {
    return int(std::count_if(CurrentWave.begin(), CurrentWave.end(), IsAlive));
}

void Strat_WaveSystem::PlayTimerTick() { SoundsManager::CreateSoundOnCamera("fx:timerTick", 1, true); }

void Strat_WaveSystem::SetCountdown(int seconds) {
    text_.clear();
    fmt::format_to(std::back_inserter(text_), "Wave {0} starts in {1}sec", WaveID + 2, seconds);
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world())) m->SetText(text_);
}

void Strat_WaveSystem::OnTick() {
    const float dt = world().time().deltaTime;
    if (WaveInProgress)
        TickWave(dt);
    else
        TickBetweenWaves(dt);
}

void Strat_WaveSystem::TickBetweenWaves(float dt) {
    if (WaveID < int(Waves.size())) {
        _tmr -= dt;
        delay_timer -= dt;
        // Before the first wave delay_timer is still 0, so no countdown shows until that wave has
        // started.
        if (delay_timer > 0) SetCountdown(WholeSeconds(delay_timer));
        if (_tmr <= 0) StartWave();
    }
    // A region without waves completes on its first tick. Later ticks get here too, and
    // ForceComplete then returns at once.
    if (Waves.empty()) ForceComplete();
}

void Strat_WaveSystem::TickWave(float dt) {
    if (WaveID < 0 || WaveID >= int(Waves.size())) return;
    WaveDescriptor& wave = Waves[size_t(WaveID)];

    if (delay_timer > 0) {
        delay_timer -= dt;
        const int s = WholeSeconds(delay_timer);
        // Plays one tick sound per whole second: 2.9 and 2.1 both give 2, and the next sound comes
        // when the value drops to 1.
        if (s != prevDelayTime) {
            prevDelayTime = s;
            PlayTimerTick();
        }
        SetCountdown(s);
    }
    if (delay_timer <= 0 && !delay_ready) {
        // Lets the wave number and the slider refresh run once per wave. With 3 waves and WaveID 0
        // the banner reads "Wave 2/4" and the slider gets 1/4.
        delay_ready = true;
        const int shownOf = int(Waves.size()) + 1;
        if (Strat_LevelManager* m = Strat_LevelManager::Instance(world())) {
            text_.clear();
            fmt::format_to(std::back_inserter(text_), "Wave {0}/{1}", WaveID + 2, shownOf);
            m->ShowWaveNum(text_);
            if (Strat_UIConditionSlider* slider = m->conditionSlider.get())
                slider->RefreshSlider(float(WaveID + 1) / float(shownOf));
        }
    }

    // Judged before this tick's spawns. The loops below set it back to false for enemies still to
    // come or just added, so a wave ends at the earliest one tick after its last spawn.
    bool done = std::none_of(CurrentWave.begin(), CurrentWave.end(), IsAlive);

    for (WaveEnemyDescriptor& d : wave.WaveContent) {
        if (d._spawned >= d.Count) continue;
        if (!CanSpawn(d)) {
            d._spawned = d.Count; // reported at load; nothing to wait for
            continue;
        }
        done = false;
        d._spwncd -= dt;
        if (d._spwncd > 0) continue;
        // Each entry spawns at most one enemy per tick. A first delay of 2, a cooldown of 1 and a
        // Count of 3 give spawns at about 2, 3 and 4 seconds.
        d._spwncd = d.SpawnCooldown;
        SpawnOne(d);
    }

    for (const Ref<Strat_HealthController>& e : wave.premadeEnemies) {
        Strat_HealthController* hc = e.get();
        // A premade enemy joins once. It stays in CurrentWave after its death, so it is not added
        // again and cannot hold the wave open.
        if (!hc || std::find(CurrentWave.begin(), CurrentWave.end(), e) != CurrentWave.end()) continue;
        // Premade enemies walk the first spawner's path; without one they keep their own.
        const WaveEnemyDescriptor* first = Waves[0].WaveContent.empty() ? nullptr : &Waves[0].WaveContent[0];
        const EnemySpawner* spawner = first ? first->Spawner.get() : nullptr;
        const MovePath* path = spawner ? spawner->MovePath.get() : nullptr;
        if (path)
            if (auto* spawnable = hc->object().GetComponent<IWaveSpawnable>())
                spawnable->SetPath(path->GetPath());
        if (auto* gunner = hc->object().GetComponent<Strat_BaseGunnerEnemy>()) gunner->SetEnabled(true);
        CurrentWave.push_back(e);
        done = false;
    }

    // Must stay last: listeners of the end events may add waves, which can leave the wave
    // reference above dangling.
    if (done) EndWave();
}

void Strat_WaveSystem::SpawnOne(WaveEnemyDescriptor& d) {
    const EnemySpawner& spawner = *d.Spawner;
    std::vector<Vec3> path = spawner.MovePath->GetPath();
    const SceneObject& templ = d.Enemy->object();
    const Vec3 base = spawner.SpawnPoint->position();
    Random& rng = Extensions::Rng();
    const float r1 = rng.Range(-1.0f, 1.0f);
    const float r2 = rng.Range(-1.0f, 1.0f);
    // Each axis is shifted on its own, so the spawn area is a square with sides of twice StartRad.
    // With base.x 10, r1 0.5 and StartRad 2, x is 11. Height is unchanged.
    const Vec3 p(base.x + r1 * d.StartRad, base.y, base.z + r2 * d.StartRad);

    SceneObject* copy = nullptr;
    GameManager* gm = GameManager::Instance();
    if (gm && gm->PoolManager)
        copy = gm->PoolManager->Spawn(ToolBox::PoolType::Enemies, &templ, p, templ.rotation());
    else
        copy = world().Instantiate(templ, p, templ.rotation());
    // Counted before the null check, so a failed spawn is not retried and cannot keep the wave
    // from ending.
    d._spawned += 1;
    if (!copy) return;
    Strat_HealthController* hc = copy->GetComponent<Strat_HealthController>();
    // Done before SetHealth, so the descriptor's health is applied after the reset.
    if (hc && hc->started()) hc->ResetForReuse(); // a corpse back from the pool
    if (auto* spawnable = copy->GetComponent<IWaveSpawnable>()) {
        spawnable->SpawnAtPoint(p);
        spawnable->SetPath(std::move(path));
        spawnable->SetDamage(d.Damage);
        spawnable->SetHealth(d.Health);
    }
    // Set again after the calls above, so the copy ends up at p even if one of them moved it.
    copy->SetPosition(p);
    // A copy without a health controller is not tracked, and the wave does not wait for it.
    if (hc) CurrentWave.emplace_back(hc);
}

void Strat_WaveSystem::EndWave() {
    WaveInProgress = false;
    _tmr = DowntimeTime;
    // The index moves on before the events, so listeners see no wave in progress and WaveID
    // already at the next one.
    WaveID += 1;
    delay_ready = false;
    // With a downtime of 10 and a start delay of 3 the countdown begins at 13. StartWave runs when
    // _tmr reaches 0, with about 3 left, and sets it to 3, so the shown number does not jump.
    if (WaveID < int(Waves.size())) delay_timer = Waves[size_t(WaveID)].GetStartDelay() + DowntimeTime;
    OnWaveEnded();
    if (const std::function<void()>& hub = HubWaveEnded(world())) hub();
    // Checked after the listeners have run, so a wave they added counts and the region is not
    // finished early.
    if (WaveID >= int(Waves.size())) {
        OnAllWavesCompleted();
        Finish();
    }
}

} // namespace strat
