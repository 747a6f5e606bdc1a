#pragma once
// The enemy waves of one region: counts down to each wave, spawns its enemies at their spawners
// (jittered within StartRad) and hands them path, damage and health, watches the members, and
// raises the wave events. Drives the banner, the countdown text with its tick and the progress
// slider of the level's HUD, and turns the road line green at the end.
//
// The region's own guard fight is wave 1 on screen, so the wave at WaveID is shown as
// WaveID + 2 of Waves.size() + 1.
//
// Every wave ends: a descriptor without enemy, spawner, spawn point or path counts as spawned
// (and is reported as a content fault), a member that is gone (a wreck took its place) counts as
// dead, and a wave of premade enemies only starts fighting at once.
#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "game/level/IWaveProgress.h"

#include <functional>
#include <string>
#include <vector>

namespace strat {

class EnemySpawner;
class IRoadLine;
class Strat_HealthController;
class ui_WorldOffscreenPointer;

class Strat_WaveSystem : public Component, public IWaveProgress {
public:
    using WaveDel = Event<>;

    struct WaveEnemyDescriptor {
        Ref<Strat_HealthController> Enemy; // the template copied for each spawn
        int Count = 0;
        float SpawnCooldown = 0;
        float FirstSpawnDelay = 0;
        float Health = 0;
        float Damage = 0;
        Ref<EnemySpawner> Spawner;
        int _spawned = 0; // never reset: a descriptor spawns its Count once over the system's life
        float _spwncd = 0;
        float StartRad = 0;
        void Reflect(Reflector& r) {
            r("Enemy", Enemy)("Count", Count)("SpawnCooldown", SpawnCooldown)("FirstSpawnDelay",
                                                                              FirstSpawnDelay);
            r("Health", Health)("Damage", Damage)("Spawner", Spawner)("StartRad", StartRad);
        }
    };

    struct WaveDescriptor {
        std::vector<WaveEnemyDescriptor> WaveContent;
        std::vector<Ref<Strat_HealthController>> premadeEnemies; // placed in the level, inactive
        // No enemy to spawn and no premade one.
        bool IsEmpty() const;
        // Seconds to the first spawn: the smallest FirstSpawnDelay among entries that spawn; 0
        // when none does (premade enemies fight at once).
        float GetStartDelay() const;
        void Reflect(Reflector& r) { r("WaveContent", WaveContent)("premadeEnemies", premadeEnemies); }
    };

    WaveDel OnWaveEnded;
    WaveDel OnWaveStarted;
    WaveDel OnAllWavesCompleted;
    std::vector<Ref<Strat_HealthController>> CurrentWave; // cleared at each wave start
    std::vector<WaveDescriptor> Waves;
    int WaveID = 0;
    bool WaveInProgress = false;
    float DowntimeTime = 0;
    float StartTime = 0;
    bool WavesEnded = false;
    Ref<IRoadLine> roadLine; // may be empty
    int nextRegionNum = 0;
    float delay_timer = 0;
    bool delay_ready = false;
    int prevDelayTime = 0;
    std::vector<Ref<ui_WorldOffscreenPointer>> MyPointers;
    float _tmr = 0;

    // The most recently started system of the current world (or of the given one); without one,
    // the newest live system; null when there is none.
    static Strat_WaveSystem* Instance();
    static Strat_WaveSystem* Instance(World& world);
    // The level's heal hub raises its own wave-end list through this, right after OnWaveEnded;
    // empty while the level has no hub.
    static std::function<void()>& HubWaveEnded(World& world);

    float TimeToWave() const override { return _tmr; }
    void LinkMarkers();
    void ClearEmptyWaves();
    void StartWave();
    void ForceComplete();
    void AddBossToWaves(Strat_HealthController* healthController);
    bool linked() const { return linked_; }

    // IWaveProgress
    bool IsWaveInProgress() const override { return WaveInProgress; }
    int WaveMemberCount() const override { return int(CurrentWave.size()); }
    int WaveMembersAlive() const override;
    float Downtime() const override { return DowntimeTime; }
    int WaveIndex() const override { return WaveID; }

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnCreate() override;
    void OnStart() override;
    void OnTick() override;

protected:
    virtual void PlayTimerTick(); // "fx:timerTick" on the camera

private:
    void TickBetweenWaves(float dt);
    void TickWave(float dt);
    void SpawnOne(WaveEnemyDescriptor& d);
    void EndWave();
    void Finish(); // markers and banner hidden, WavesEnded, road line green
    void SetCountdown(int seconds);
    bool linked_ = false;
    std::string text_; // reused for the banner texts
};

} // namespace strat
