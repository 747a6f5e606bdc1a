// The wave system on a small scene: a spawner with a two-point path, a recording enemy template
// and a level manager with its banner and progress slider. Members are killed by setting their
// health, as a hit that ends them does.
#include "game/level/Strat_WaveSystem.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_HealthController.h"
#include "game/level/EnemySpawner.h"
#include "game/level/IRoadLine.h"
#include "game/level/MovePath.h"
#include "game/level/Strat_LevelManager.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/level/ui_WorldOffscreenPointer.h"
#include "game/meta/GameManager.h"
#include "game/units/IWaveSpawnable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace strat::testing {

// Records what the spawner hands each copy, in call order.
struct WaveSpawnSpy : Component, IWaveSpawnable {
    // Static, so that copies made from the enemy template write to the same list as the template
    // without being wired up one by one. It is null outside a fixture's lifetime, and Note then
    // drops the entry.
    static inline std::vector<std::string>* log = nullptr;
    void Note(const std::string& s) {
        if (log) log->push_back(s);
    }
    // Logs the number of points, not the points themselves: the fixture's path of P0 and P1 gives
    // "SetPath 2".
    void SetPath(std::vector<Vec3> Path) override { Note("SetPath " + std::to_string(Path.size())); }
    void SetDamage(float d) override { Note("SetDamage " + std::to_string(int(d))); }
    void SetHealth(float h) override { Note("SetHealth " + std::to_string(int(h))); }
    void SpawnAtPoint(Vec3) override { Note("SpawnAtPoint"); }
};

// Adds the road line's call to the same event list as the wave events, so their order can be
// compared. Both pointers must be set before the system can call SetGreenLine, which uses them
// unchecked.
struct RoadSpy : Component, IRoadLine {
    std::vector<std::string>* events = nullptr;
    Strat_WaveSystem* waves = nullptr;
    void SetGreenLine(int index) override {
        // The suffix captures WavesEnded at the moment of the call, which shows whether the flag
        // was set before the road line was told.
        events->push_back("green " + std::to_string(index) + (waves->WavesEnded ? " ended" : ""));
    }
};

// Counts the countdown ticks instead of playing them.
struct TickCountingWaves : Strat_WaveSystem {
    int ticks = 0;
    void PlayTimerTick() override { ++ticks; }
};

} // namespace strat::testing

STRAT_REGISTER_COMPONENT(strat::testing::WaveSpawnSpy)

namespace strat::testing {
namespace {

using HC = Strat_HealthController;
using Desc = Strat_WaveSystem::WaveEnemyDescriptor;
using Wave = Strat_WaveSystem::WaveDescriptor;
// Sixty steps make one simulated second, so the frame counts in the tests read directly as time.
constexpr float kDt = 1.0f / 60.0f;

struct WaveSystemTest : ::testing::Test {
    World world;
    std::vector<std::string> log;
    // Initialized from world, so world has to stay declared above it.
    SceneObject* enemy = world.CreateTemplate("Enemy");
    EnemySpawner* spawner = nullptr;
    Strat_LevelManager* manager = nullptr;
    Strat_UIConditionSlider* slider = nullptr;
    SceneObject* systemObject = nullptr;
    // Simulated seconds so far, advanced by Frames along with the world.
    float now = 0;

    WaveSystemTest() {
        // Set before anything can spawn, so that the first copy's calls are already recorded.
        WaveSpawnSpy::log = &log;
        world.CreateObject("GameManager")->AddComponent<GameManager>();
        enemy->AddComponent<HC>()->Team = 1;
        enemy->AddComponent<WaveSpawnSpy>();

        SceneObject* s = world.CreateObject("Spawner");
        spawner = s->AddComponent<EnemySpawner>();
        spawner->SpawnPoint = world.CreateObject("SpawnPoint");
        // The jitter checks measure from this point: x around 10, z around 20, and a height of
        // exactly 2.
        spawner->SpawnPoint->SetPosition({10, 2, 20});
        auto* path = world.CreateObject("Path")->AddComponent<MovePath>();
        path->Points = {world.CreateObject("P0"), world.CreateObject("P1")};
        spawner->MovePath = path;

        SceneObject* hud = world.CreateObject("HUD");
        manager = hud->AddComponent<Strat_LevelManager>();
        manager->waveNumText = world.CreateObject("Banner", hud)->AddComponent<UiText>();
        SceneObject* bar = world.CreateObject("Slider", hud);
        slider = bar->AddComponent<Strat_UIConditionSlider>();
        slider->sliderImage = bar->AddComponent<UiImage>();
        manager->conditionSlider = slider;
        systemObject = world.CreateObject("Waves");
        systemObject->SetActive(false); // as in a level: the region turns it on
    }
    // Runs before the members are destroyed. The world outlives the log, since it is declared
    // first, so the shared pointer has to be cleared before the list goes.
    ~WaveSystemTest() override { WaveSpawnSpy::log = nullptr; }

    // Builds one wave entry on the fixture's spawner. Health 50 and damage 7 come back as
    // "SetHealth 50" and "SetDamage 7" in the log, and StartRad bounds how far a copy may stand
    // from the spawn point.
    Desc Entry(int count, float delay, float cooldown) {
        Desc d;
        d.Enemy = enemy->GetComponent<HC>();
        d.Count = count;
        d.FirstSpawnDelay = delay;
        d.SpawnCooldown = cooldown;
        d.Health = 50;
        d.Damage = 7;
        d.Spawner = spawner;
        d.StartRad = 1.5f;
        return d;
    }
    // Adds the system to the object that is still inactive, so its waves and times are in place
    // before its first tick. Tests add listeners and links between this call and Start.
    template <class T = Strat_WaveSystem>
    T* System(std::vector<Wave> waves, float downtime = 3, float start = 0) {
        T* w = systemObject->AddComponent<T>();
        w->Waves = std::move(waves);
        w->DowntimeTime = downtime;
        w->StartTime = start;
        return w;
    }
    // Includes the first frame. With a StartTime of 0 the first wave is already in progress when
    // this returns.
    void Start() {
        systemObject->SetActive(true);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.Step(kDt);
            now += kDt;
        }
    }
    // Leaves the members in CurrentWave and skips those whose object is gone. The wave does not
    // end here but in the system's next tick, so callers step a frame afterwards.
    static void KillAll(Strat_WaveSystem& w) {
        for (const Ref<HC>& m : w.CurrentWave)
            if (HC* hc = m.get()) hc->CurrentHealth = 0;
    }
    std::string Banner() { return manager->waveNumText->Text; }
};

// Drives three one-enemy waves to the end and compares the banner, the slider and the order of
// events. Banner numbers start at 2 and the total is one more than the number of waves, so three
// waves read 2/4, 3/4 and 4/4.
TEST_F(WaveSystemTest, EachWaveShowsItsNumberAndMovesTheSliderThenTheLastEndsInOrder) {
    auto* w = System(
        {Wave{{Entry(1, 0.5f, 1)}, {}}, Wave{{Entry(1, 0.5f, 1)}, {}}, Wave{{Entry(1, 0.5f, 1)}, {}}}, 1);
    std::vector<std::string> events;
    auto* road = world.CreateObject("Road")->AddComponent<RoadSpy>();
    road->events = &events;
    road->waves = w;
    w->roadLine = road;
    w->nextRegionNum = 2;
    // WaveID has already moved on when the handlers run, so the end of the first wave, index 0, is
    // recorded as "ended 1".
    w->OnWaveEnded.Add([&] { events.push_back("ended " + std::to_string(w->WaveID)); });
    w->OnAllWavesCompleted.Add([&] { events.push_back("all"); });
    Strat_WaveSystem::HubWaveEnded(world) = [&] { events.push_back("hub"); };
    Start();
    EXPECT_EQ(Strat_WaveSystem::Instance(world), w);

    std::vector<std::string> banners;
    std::vector<float> sliderAt;
    float lastTarget = -1;
    // Twelve simulated seconds at most, so a run that gets stuck fails the assertion after the
    // loop instead of hanging. Three delays of 0.5 s and two downtimes of 1 s need far less.
    for (int i = 0; i < 60 * 12 && !w->WavesEnded; ++i) {
        Frames(1);
        const std::string b = Banner();
        // The slash tells a wave banner from a countdown such as "Wave 2 starts in 1sec", which
        // has the same beginning. Repeats from frame to frame are dropped.
        if (b.rfind("Wave ", 0) == 0 && b.find('/') != std::string::npos &&
            (banners.empty() || banners.back() != b))
            banners.push_back(b);
        if (slider->targetSliderValue != lastTarget) {
            lastTarget = slider->targetSliderValue;
            // Turns the slider's target back into the progress within the current region. With
            // regionsCount 3 and nothing captured, a share is 0.25, and a target of 0.1 gives (0.1
            // + 0.025) / 0.25 = 0.5.
            const float share = 1.0f / float(slider->regionsCount + 1);
            sliderAt.push_back((lastTarget + 0.025f) / share - float(slider->CapturedCount()));
        }
        // Waits for the spawn, since a wave counts as in progress during its first delay too, when
        // there is nobody to kill.
        if (w->WaveInProgress && w->WaveMemberCount() == 1) KillAll(*w);
    }
    ASSERT_TRUE(w->WavesEnded);
    EXPECT_EQ(banners, (std::vector<std::string>{"Wave 2/4", "Wave 3/4", "Wave 4/4"}));
    ASSERT_EQ(sliderAt.size(), 4u); // the slider's own start, then one per banner
    EXPECT_NEAR(sliderAt[1], 0.25f, 1e-4f);
    EXPECT_NEAR(sliderAt[2], 0.5f, 1e-4f);
    EXPECT_NEAR(sliderAt[3], 0.75f, 1e-4f);
    // A wave's own event comes before the hub's, and the last wave still raises both before the
    // end of all waves. The road line comes last, with WavesEnded already set.
    EXPECT_EQ(events, (std::vector<std::string>{"ended 1", "hub", "ended 2", "hub", "ended 3", "hub", "all",
                                                "green 2 ended"}));
    EXPECT_TRUE(manager->bannerHidden());

    // Over: later frames and a forced end raise nothing more.
    Frames(30);
    w->ForceComplete();
    EXPECT_EQ(events.size(), 8u);
}

TEST_F(WaveSystemTest, SpawnsOnTheCooldownAfterACountedDownFirstDelay) {
    auto* w = System<TickCountingWaves>({Wave{{Entry(3, 2, 1.5f)}, {}}, Wave{{Entry(1, 2, 1)}, {}}}, 2);
    Start(); // the first tick starts the wave (StartTime 0)
    ASSERT_TRUE(w->WaveInProgress);
    // Taken after the frame that started the wave, so the spawn times below count from the wave's
    // start.
    const float started = now;
    std::vector<float> spawnedAt;
    std::vector<std::string> countdown;
    while (now - started < 6) {
        // A spawn shows as growth of CurrentWave, which works because dead members are not removed
        // during a wave.
        const size_t before = w->CurrentWave.size();
        Frames(1);
        if (w->CurrentWave.size() != before) spawnedAt.push_back(now - started);
        if (countdown.empty() || countdown.back() != Banner()) countdown.push_back(Banner());
    }
    ASSERT_EQ(spawnedAt.size(), 3u);
    // The first delay, then one cooldown each: 2, 2 + 1.5 and 2 + 1.5 + 1.5. Lateness can add up
    // over the three spawns, hence a tolerance of a few frames.
    const float expected[] = {2.0f, 3.5f, 5.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(spawnedAt[size_t(i)], expected[i], 3.5f * kDt) << i; // a frame late at most per spawn
    // Whole seconds are shown rounded down. The first reading is taken a frame into the 2 s delay,
    // so it says 1, not 2.
    EXPECT_EQ(countdown,
              (std::vector<std::string>{"Wave 2 starts in 1sec", "Wave 2 starts in 0sec", "Wave 2/3"}));
    EXPECT_EQ(w->ticks, 2); // at 1 and at 0

    // Each copy got its setup in order, at its own jittered point at the spawn point's height.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"SpawnAtPoint", "SetPath 2", "SetDamage 7", "SetHealth 50"}));
    // Three copies with four calls each.
    EXPECT_EQ(log.size(), 12u);
    std::vector<Vec3> at;
    // The spy ignores the point it is handed, so these positions are the ones the copies were
    // given by the spawning code itself.
    for (const Ref<HC>& m : w->CurrentWave) at.push_back(m->object().position());
    for (const Vec3& p : at) {
        EXPECT_LE(std::abs(p.x - 10), 1.5f);
        EXPECT_LE(std::abs(p.z - 20), 1.5f);
        EXPECT_EQ(p.y, 2);
    }
    EXPECT_NE(at[0], at[1]);

    // Downtime: the countdown runs on into the next wave's delay without a tick.
    KillAll(*w);
    Frames(1);
    ASSERT_FALSE(w->WaveInProgress);
    EXPECT_EQ(w->WaveID, 1);
    Frames(60);
    // Downtime 2 s plus the next wave's delay of 2 s, less the second that has passed, leaves 3.
    EXPECT_EQ(Banner(), "Wave 3 starts in 3sec");
    EXPECT_EQ(w->ticks, 2);
    // Passes the 2 s of downtime by a couple of frames, enough for the next wave to start and its
    // countdown to drop to 1.
    Frames(62);
    EXPECT_TRUE(w->WaveInProgress);
    EXPECT_EQ(w->ticks, 3); // the next wave's own delay ticks again
}

TEST_F(WaveSystemTest, EmptyWavesAreClearedAndPremadeOnlyWavesFightAtOnce) {
    HC* premade = world.CreateObject("Guard")->AddComponent<HC>();
    premade->object().SetActive(false);
    // An entry with a count of 0 adds nothing: it neither keeps a wave from being empty nor takes
    // part in the start delay. In the last case the delays are 1, 4 and 3, but the 1 belongs to a
    // count of 0, so the result is 3.
    struct Case {
        Wave wave;
        bool empty;
        float delay;
    } cases[] = {
        {Wave{}, true, 0},
        {Wave{{Entry(0, 5, 1), Entry(0, 2, 1)}, {}}, true, 0},
        {Wave{{Entry(0, 5, 1)}, {premade}}, false, 0}, // no 10000 s wait with nothing to spawn
        {Wave{{Entry(0, 1, 1), Entry(2, 4, 1), Entry(1, 3, 1)}, {}}, false, 3},
    };
    std::vector<Wave> waves;
    for (const Case& c : cases) {
        EXPECT_EQ(c.wave.IsEmpty(), c.empty);
        EXPECT_EQ(c.wave.GetStartDelay(), c.delay);
        waves.push_back(c.wave);
    }
    auto* w = System(waves);
    w->ClearEmptyWaves();
    // The two empty waves go and the others keep their order. Entries with a count of 0 inside a
    // surviving wave stay, so the second one still has three.
    ASSERT_EQ(w->Waves.size(), 2u);
    EXPECT_EQ(w->Waves[0].premadeEnemies.size(), 1u);
    EXPECT_EQ(w->Waves[1].WaveContent.size(), 3u);

    // The premade wave: its guard is woken and joins; no countdown, the banner at once.
    Start();
    Frames(1);
    EXPECT_TRUE(premade->object().activeSelf());
    EXPECT_EQ(w->WaveMemberCount(), 1);
    EXPECT_EQ(w->WaveMembersAlive(), 1);
    // The total follows the cleared list: two waves left make 3.
    EXPECT_EQ(Banner(), "Wave 2/3");
}

TEST_F(WaveSystemTest, AWaveEndsOnTheFirstTickWithEveryMemberDownOrGone) {
    auto* w = System({Wave{{Entry(2, 0.1f, 0.1f)}, {}}, Wave{{Entry(1, 1, 1)}, {}}});
    int ended = 0;
    w->OnWaveEnded.Add([&] { ++ended; });
    Start();
    // A third of a second, past both spawns at about 0.1 s and 0.2 s.
    Frames(20);
    ASSERT_EQ(w->WaveMemberCount(), 2);
    w->CurrentWave[0]->CurrentHealth = 0;
    // The other is replaced by a wreck: its object goes.
    world.Destroy(&w->CurrentWave[1]->object());
    Frames(1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(w->WaveID, 1);
    EXPECT_EQ(w->WaveMemberCount(), 2); // dead members stay until the next wave starts
}

// A forced end raises OnAllWavesCompleted but not OnWaveEnded, and however often it is asked for,
// the completion is heard once.
TEST_F(WaveSystemTest, ForceCompleteEndsOnceWithoutAWaveEnd) {
    struct Case {
        const char* name;
        bool emptyList;
    } cases[] = {{"empty list", true}, {"mid-wave", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* o = world.CreateObject(c.name);
        o->SetActive(false);
        auto* w = o->AddComponent<Strat_WaveSystem>();
        // Three enemies a second apart, so after three frames some are still to come and the end
        // falls in the middle of the wave.
        if (!c.emptyList) w->Waves = {Wave{{Entry(3, 0, 1)}, {}}};
        int all = 0, ended = 0;
        // Subscribed before StartWave, so that an end raised from there would be counted as well.
        w->OnAllWavesCompleted.Add([&] { ++all; });
        w->OnWaveEnded.Add([&] { ++ended; });
        if (c.emptyList) {
            w->StartWave();
            EXPECT_FALSE(w->WaveInProgress);
        }
        o->SetActive(true);
        Frames(3);
        if (!c.emptyList) {
            EXPECT_TRUE(w->WaveInProgress);
            w->ForceComplete();
        }
        Frames(30);
        w->ForceComplete();
        EXPECT_EQ(all, 1);
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(w->WavesEnded);
        EXPECT_FALSE(w->WaveInProgress);
        // The cases share one world, so this system is switched off before the next case steps it.
        o->SetActive(false);
    }
}

TEST_F(WaveSystemTest, ABrokenEntryIsAContentFaultAndCountsAsSpawned) {
    // Each breakIt spoils either the entry or its spawner. A spawner lacking a part is still
    // reported on the entry's Spawner field, with the message telling which part.
    struct Case {
        const char* field;
        void (*breakIt)(Desc&, EnemySpawner&);
        const char* message;
    } cases[] = {
        {"Enemy", [](Desc& d, EnemySpawner&) { d.Enemy = nullptr; }, "names no enemy template"},
        {"Spawner", [](Desc& d, EnemySpawner&) { d.Spawner = nullptr; }, "names no EnemySpawner"},
        {"Spawner", [](Desc&, EnemySpawner& s) { s.SpawnPoint = nullptr; },
         "its EnemySpawner has no SpawnPoint"},
        {"Spawner", [](Desc&, EnemySpawner& s) { s.MovePath = nullptr; }, "its EnemySpawner has no MovePath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SceneObject* o = world.CreateObject("Broken");
        o->SetActive(false);
        // A spawner of its own for each case, so that breaking it leaves the fixture's intact for
        // the good entry.
        auto* s = world.CreateObject("BrokenSpawner")->AddComponent<EnemySpawner>();
        s->SpawnPoint = spawner->SpawnPoint;
        s->MovePath = spawner->MovePath;
        Desc bad = Entry(2, 0, 1);
        bad.Spawner = s;
        c.breakIt(bad, *s);
        auto* w = o->AddComponent<Strat_WaveSystem>();
        // The good entry comes first, which puts the bad one at index 1 in the expected field
        // path.
        w->Waves = {Wave{{Entry(1, 0, 1), bad}, {}}};
        std::vector<Component::FieldFault> faults;
        w->CheckContent(faults);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].field, std::string("Waves[0].WaveContent[1].") + c.field);
        EXPECT_EQ(faults[0].message, c.message);

        o->SetActive(true);
        Frames(3);
        EXPECT_EQ(w->WaveMemberCount(), 1);
        KillAll(*w);
        Frames(1);
        // The bad entry asked for two enemies a second apart, yet the wave ends a few frames in,
        // once the one good member is dead. The whole entry is thus written off at once, and a
        // wave does not wait for enemies that cannot come.
        EXPECT_TRUE(w->WavesEnded);
        o->SetActive(false);
    }
}

TEST_F(WaveSystemTest, ABossWithoutAFirstSpawnerKeepsItsOwnPathAndEndsTheWaves) {
    // A copy of the enemy template, so it carries the spy and any setup call made on it would show
    // in the log.
    SceneObject* bossObject = world.Instantiate(*enemy);
    bossObject->SetActive(false);
    HC* boss = bossObject->GetComponent<HC>();
    // No waves at all, so the boss is the sole member and its death ends everything.
    auto* w = System({});
    w->AddBossToWaves(boss);
    Start();
    Frames(2);
    EXPECT_TRUE(bossObject->activeSelf());
    EXPECT_EQ(w->WaveMemberCount(), 1);
    EXPECT_TRUE(log.empty()); // no path to hand over
    boss->CurrentHealth = 0;
    Frames(1);
    EXPECT_TRUE(w->WavesEnded);
}

TEST_F(WaveSystemTest, MarkersLinkedEarlyStayHiddenUntilTheSystemRunsAndGoAtTheEnd) {
    SceneObject* marker = world.CreateObject("Marker", &spawner->object());
    auto* pointer = marker->AddComponent<ui_WorldOffscreenPointer>();
    // Both waves use the same spawner, so its one marker is linked twice, and hiding or showing it
    // has to bear the repetition.
    auto* w = System({Wave{{Entry(1, 0, 1)}, {}}, Wave{{Entry(1, 0, 1)}, {}}});
    w->LinkMarkers();                    // the scene manager, before the region turns the system on
    ASSERT_EQ(w->MyPointers.size(), 2u); // once per entry on that spawner
    EXPECT_FALSE(pointer->enabled());
    EXPECT_FALSE(marker->activeSelf());
    Start();
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_TRUE(pointer->enabled());
    w->ForceComplete();
    EXPECT_FALSE(marker->activeSelf());
}

} // namespace
} // namespace strat::testing
