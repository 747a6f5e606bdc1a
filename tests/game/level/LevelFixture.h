#pragma once
// The first level of the shipped content opened from the launch scene (consent stored), with
// stand-ins for the parts of a level the HUD talks to: the region's wave system, the character,
// a pickable unit, the scene manager and a capture zone.
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/level/ICaptureProgress.h"
#include "game/level/ILevelCharacter.h"
#include "game/level/ILevelCheckpoint.h"
#include "game/level/IPickCandidate.h"
#include "game/level/IWaveProgress.h"
#include "game/level/Strat_LevelManager.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace strat::testing {

struct StubWaves : Component, IWaveProgress {
    bool inProgress = false;
    int members = 0, alive = 0, waveId = 0;
    float tmr = 0, downtime = 5;
    bool IsWaveInProgress() const override { return inProgress; }
    int WaveMemberCount() const override { return members; }
    int WaveMembersAlive() const override { return alive; }
    float TimeToWave() const override { return tmr; }
    float Downtime() const override { return downtime; }
    int WaveIndex() const override { return waveId; }
};

struct StubCharacter : Component, ILevelCharacter {
    bool inVehicle = false;
    int placed = 0;
    bool InVehicle() const override { return inVehicle; }
    bool PlaceCurrentPicked() override {
        if (!inVehicle) return false;
        ++placed;
        inVehicle = false;
        return true;
    }
};

// Picking up clears the candidate, as a carried unit does.
struct StubCandidate : Component, IPickCandidate {
    int picked = 0;
    bool highlighted = false;
    void Pickup() override {
        ++picked;
        if (Strat_LevelManager* m = Strat_LevelManager::Instance(world())) m->LastPickable(nullptr);
    }
    void SetHighlighted(bool on) override { highlighted = on; }
};

struct StubCheckpoint : Component, ILevelCheckpoint {
    int saves = 0;
    void SaveBoxedSoldiers() override { ++saves; }
};

struct StubCapture : Component, ICaptureProgress {
    float progress = 0;
    float CaptureProgress() const override { return progress; }
};

struct LevelFixture {
    TempDir saves;
    std::unique_ptr<World> world;
    Strat_LevelManager* manager = nullptr;

    // The stored consent, so the launch scene opens the first level. Before the world is made:
    // a world holds its save folder.
    bool Consent() {
        PreferenceStore disk(saves.path() / "prefs.json");
        disk.SetString("playerdata", R"({"PrivacyAgreed":1})");
        return disk.Save();
    }
    // Opens the first level (in `made`, a world on this fixture's saves that Consent() was
    // given before; else in a world of its own); false (with a test failure) when it does not
    // come up.
    bool Open(std::unique_ptr<World> made = nullptr) {
        if (made) {
            world = std::move(made);
        } else {
            if (!Consent()) return false;
            WorldConfig c;
            c.contentDir = STRAT_SOURCE_DIR "/content";
            c.saveDir = saves.path();
            world = std::make_unique<World>(c);
            world->System<RenderSystem>().SetScreenSize(540, 960);
        }
        if (!world->LoadSceneNow("Launch")) return false;
        for (int i = 0; i < 60 && world->activeSceneName() != "Mission1_Level1"; ++i) Frames(1);
        EXPECT_EQ(world->activeSceneName(), "Mission1_Level1");
        Frames(1);
        manager = Strat_LevelManager::Instance(*world);
        EXPECT_NE(manager, nullptr);
        return manager != nullptr;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
    SceneObject* Find(const std::string& path) {
        SceneObject* o = world->FindByPath("/LevelHUD/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    template <class T>
    T* Add(const char* name) {
        return world->CreateObject(name)->AddComponent<T>();
    }
    Vec2 Centre(const std::string& path) {
        Vec3 c[4];
        Find(path)->GetComponent<UiRect>()->GetWorldCorners(c);
        return (Vec2(c[0]) + Vec2(c[2])) * 0.5f;
    }
    // A finger down and up on the middle of the element, `times` taps before one frame runs.
    void Press(const std::string& path, int times = 1) {
        SceneObject* o = Find(path);
        ASSERT_TRUE(o && o->activeInTree()) << path << " is not on screen";
        const Vec2 at = Centre(path);
        for (int i = 0; i < times; ++i) {
            world->System<UiSystem>().InjectPointer(1, at, true);
            world->System<UiSystem>().InjectPointer(1, at, false);
        }
        Frames(1);
    }
};

} // namespace strat::testing
