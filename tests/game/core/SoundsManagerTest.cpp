// Sound keys, emitters and their removal, on a small scene with a camera and the silent clock.
#include "game/core/SoundsManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Action.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/core/PlayClickSound.h"
#include "game/core/SoundsState.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

using SM = SoundsManager;

AudioClip Tone(const char* name, float seconds) {
    AudioClip c;
    c.name = name;
    c.sampleRate = 8000;
    c.samples.assign(size_t(seconds * 8000), 0.1f);
    return c;
}

SM::SoundBank Bank(const char* name, std::vector<SM::SoundClip> clips) { return {name, std::move(clips)}; }
SM::SoundClip Clip(const char* clip, float volume = 1, float pitch = 1, float random = 0) {
    return {clip, volume, pitch, random};
}

struct SoundsManagerTest : ::testing::Test {
    World world;
    AudioSystem& audio = world.System<AudioSystem>();
    SceneObject* camera = world.CreateObject("Camera");
    SM* manager = nullptr;

    SoundsManagerTest() {
        audio.UseSilentClock();
        for (const AudioClip& c : {Tone("one", 1), Tone("two", 2)}) audio.AddClip(c);
        audio.AddMixer("SFX");
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        camera->SetPosition({0, 10, -5});

        SceneObject* tmpl = world.CreateTemplate("SoundEmitter");
        tmpl->AddComponent<AudioSource>();
        manager = world.CreateObject("Sounds")->AddComponent<SM>();
        manager->Mixers = {"SFX"};
        manager->SoundVol = 0.8f;
        manager->soundEmitterTemplate = tmpl;
        manager->Groups = {
            {"fx",
             {Bank("coin", {Clip("one", 0.5f)}), Bank("long", {Clip("two")}), Bank("empty", {}),
              Bank("buttonClick", {Clip("one")}), Bank("slow", {Clip("one", 1, 0.5f)}),
              Bank("wobble", {Clip("one", 1, 1, 0.5f)})}},
            {"FX", {Bank("onlyInSecond", {Clip("one")})}},
            {"characters", {Bank("death", {Clip("two")})}},
        };
        Frames(1); // the manager starts
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60.0f);
    }
    void Seconds(float s) { Frames(int(s * 60 + 0.5f)); }
    bool Listed(const SM::EmitterPtr& e) const {
        return std::find(SM::Sounds().begin(), SM::Sounds().end(), e) != SM::Sounds().end();
    }
};

TEST_F(SoundsManagerTest, KeysNameGroupAndBankWithoutRegardToCase) {
    const SM::SoundClip* coin = &manager->Groups[0].Banks[0].Clips[0];
    const struct {
        const char* key;
        const SM::SoundClip* clip;
    } cases[] = {
        {"fx:coin", coin},
        {"FX:COIN", coin},
        {"Fx:Coin:third part", coin},
        {"fxcoin", nullptr},          // no colon
        {"fx:", nullptr},             // empty bank part
        {":coin", nullptr},           // empty group part
        {"f:coin", nullptr},          // one-letter group
        {"fx:c", nullptr},            // one-letter bank
        {"fx:onlyInSecond", nullptr}, // only the first group of a name is searched
        {"fx:empty", nullptr},        // a bank without clips
        {"fx:missing", nullptr},
        {"ui:coin", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(SM::RandomClipFromBank(c.key), c.clip) << c.key;
    EXPECT_EQ(SM::CreateSoundOnCamera("fx:empty", 1, true), nullptr);
    EXPECT_EQ(SM::CreateSoundOnPos("fx:", 1, true, {}), nullptr);
    EXPECT_TRUE(SM::Sounds().empty());
}

TEST_F(SoundsManagerTest, EmittersPlayTheClipWithTheBanksVolumePitchAndMixer) {
    auto e = SM::CreateSoundOnCamera("fx:coin", 1, true);
    ASSERT_NE(e, nullptr);
    SceneObject* go = e->GO.get();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->parent(), camera);
    EXPECT_EQ(go->position(), camera->position());
    EXPECT_EQ(e->AC, audio.FindClip("one"));
    EXPECT_EQ(e->AS.get(), go->GetComponent<AudioSource>());
    EXPECT_TRUE(e->AS->isPlaying());
    EXPECT_FLOAT_EQ(e->AS->Volume, 0.5f * 0.8f);
    EXPECT_EQ(e->AS->Mixer, "SFX");
    EXPECT_EQ(e->lifespan, 1);
    EXPECT_TRUE(e->KillOnSoundEnd);
    EXPECT_TRUE(Listed(e));

    // No pitch spread: exactly the base pitch, every time; with a spread, within it.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(SM::CreateSoundOnPos("fx:slow", 1, true, {})->AS->Pitch, 0.5f);
        const float p = SM::CreateSoundOnPos("fx:wobble", 1, true, {})->AS->Pitch;
        EXPECT_GE(p, 1.0f);
        EXPECT_LE(p, 1.5f);
    }
    auto at = SM::CreateSoundOnPos("characters:death", 1, true, {4, 0, 2});
    EXPECT_EQ(at->GO->parent(), nullptr);
    EXPECT_EQ(at->GO->position(), Vec3(4, 0, 2));
}

TEST_F(SoundsManagerTest, LifespanOrClipEndRemovesTheEmitter) {
    auto timed = SM::CreateSoundOnCamera("fx:long", 1, true);    // 2 s clip, 1 s lifespan
    auto untimed = SM::CreateSoundOnCamera("fx:long", -1, true); // ends with the clip
    auto looped = SM::CreateSoundOnCamera("fx:long", -1, false); // lives until destroyed
    looped->AS->Loop = true;
    const Ref<SceneObject> timedGo = timed->GO, untimedGo = untimed->GO;
    Seconds(0.95f);
    EXPECT_TRUE(Listed(timed));
    Seconds(0.1f);
    EXPECT_FALSE(Listed(timed));
    // Over: the record lets go of the emitter, which waits inactive for the next sound.
    EXPECT_FALSE(timed->GO);
    EXPECT_FALSE(timedGo->activeSelf());
    EXPECT_TRUE(Listed(untimed));
    Seconds(0.9f); // 1.95 s
    EXPECT_TRUE(Listed(untimed));
    Seconds(0.15f);
    EXPECT_FALSE(Listed(untimed));
    EXPECT_FALSE(untimed->GO);
    EXPECT_FALSE(untimedGo->activeSelf());
    Seconds(5);
    EXPECT_TRUE(Listed(looped));
    EXPECT_TRUE(looped->AS->isPlaying());
}

TEST_F(SoundsManagerTest, ASlowedClipPlaysToItsEnd) {
    // A 1 s clip at half speed takes 2 s; its playback time passes length x pitch halfway.
    auto slow = SM::CreateSoundOnCamera("fx:slow", -1, true);
    Seconds(1.5f);
    EXPECT_TRUE(Listed(slow));
    Seconds(0.6f);
    EXPECT_FALSE(Listed(slow));
}

TEST_F(SoundsManagerTest, ASoundOnADestroyedObjectGoesWithItAndLeavesTheListNextFrame) {
    SceneObject* unit = world.CreateObject("Unit");
    unit->SetPosition({3, 0, 3});
    auto e = SM::CreateSoundOnObject("fx:coin", -1, false, unit);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GO->parent(), unit);
    EXPECT_EQ(e->GO->position(), Vec3(3, 0, 3));
    world.Destroy(unit);
    Frames(1); // destroyed at the end of this frame; the pass still saw it
    EXPECT_FALSE(e->GO);
    EXPECT_TRUE(Listed(e));
    Frames(1);
    EXPECT_FALSE(Listed(e));
    EXPECT_EQ(SM::CreateSoundOnObject("fx:coin", 1, true, nullptr), nullptr);
}

TEST_F(SoundsManagerTest, ClickComponentPlaysTheButtonClickOnTheCamera) {
    SceneObject* button = world.CreateObject("Button");
    button->AddComponent<PlayClickSound>();
    ActionCall call{button, "PlayClickSound.PlaySound"};
    ASSERT_TRUE(call.Invoke());
    ASSERT_EQ(SM::Sounds().size(), 1u);
    const SM::SoundEmitter& e = *SM::Sounds()[0];
    EXPECT_EQ(e.GO->parent(), camera);
    EXPECT_EQ(e.lifespan, 1);
    EXPECT_TRUE(e.KillOnSoundEnd);
}

TEST_F(SoundsManagerTest, MusicFollowsTheCamera) {
    SceneObject* music = world.CreateObject("Music");
    manager->MusicAudioSource = music->AddComponent<AudioSource>();
    camera->SetPosition({7, 1, 2});
    Frames(1);
    EXPECT_EQ(music->position(), Vec3(7, 1, 2));
}

TEST_F(SoundsManagerTest, EmittersAreReusedInsteadOfMadeAgain) {
    auto first = SM::CreateSoundOnPos("fx:coin", 0.1f, true, {1, 0, 0});
    const Ref<SceneObject> go = first->GO;
    Seconds(0.2f);
    EXPECT_FALSE(Listed(first));
    const size_t objects = world.objectCount();
    auto second = SM::CreateSoundOnCamera("fx:long", 1, true);
    EXPECT_EQ(second->GO.get(), go.get()); // the idle emitter, now on the camera and playing
    EXPECT_EQ(go->parent(), camera);
    EXPECT_TRUE(second->AS->isPlaying());
    EXPECT_EQ(world.objectCount(), objects);
    EXPECT_FALSE(first->GO); // the caller's old record does not reach the new sound
}

// The accept click opens the level: the scene holding the camera it plays on is unloaded in
// the same frame, and the click still plays to its end.
TEST(SoundsAcrossLoadsTest, AClickPlaysToItsEndAcrossASceneLoad) {
    testing::TempDir content;
    const char* scene = R"({ "objects": [ { "name": "Main Camera", "tag": "MainCamera",
                                            "components": [ { "type": "Camera" } ] } ] })";
    content.Write("scenes/Launch.json", scene);
    content.Write("scenes/Level.json", scene);
    WorldConfig config;
    config.contentDir = content.path();
    World world(config);
    AudioSystem& audio = world.System<AudioSystem>();
    audio.UseSilentClock();
    audio.AddClip(Tone("click", 0.5f));
    audio.AddClip(Tone("walk", 1));
    SceneObject* tmpl = world.CreateTemplate("SoundEmitter");
    tmpl->AddComponent<AudioSource>();
    SceneObject* kept = world.CreateObject("SoundsManager");
    world.KeepAcrossLoads(kept);
    auto* manager = kept->AddComponent<SM>();
    manager->soundEmitterTemplate = tmpl;
    manager->Groups = {{"fx", {Bank("buttonClick", {Clip("click")})}},
                       {"characters", {Bank("playerWalk", {Clip("walk")})}}};
    ASSERT_TRUE(world.LoadSceneNow("Launch"));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    };
    frames(2);

    SceneObject* button = world.CreateObject("Accept");
    button->AddComponent<PlayClickSound>();
    const ActionCall accept{button, "PlayClickSound.PlaySound"};
    ASSERT_TRUE(accept.Invoke());
    auto walk = SM::CreateSoundOnCamera("characters:playerWalk", -1, false); // never ends by itself
    walk->AS->Loop = true;
    ASSERT_EQ(SM::Sounds().size(), 2u);
    const SM::EmitterPtr click = SM::Sounds()[0];
    const Ref<SceneObject> launchCamera = click->GO->parent();
    ASSERT_TRUE(world.LoadSceneAsync("Level"));
    frames(1); // the level replaces the launch scene, camera and all
    EXPECT_FALSE(launchCamera);
    ASSERT_TRUE(click->GO);
    EXPECT_TRUE(click->AS->isPlaying());
    EXPECT_EQ(click->GO->parent(), world.FindObject("[SOUNDS]"));
    EXPECT_FALSE(walk->GO); // the walk loop went with its scene
    frames(15);             // a quarter second: still playing
    EXPECT_TRUE(click->AS->isPlaying());
    EXPECT_GT(click->AS->time(), 0.2f);
    frames(30);
    EXPECT_TRUE(SM::Sounds().empty());
    EXPECT_FALSE(click->GO);
    // Both emitters wait for the next sounds.
    EXPECT_EQ(world.System<SoundsState>().idleCount(), 2u);
}

TEST(SoundsManagerAbsentTest, WithoutAManagerNothingPlays) {
    World world;
    world.CreateObject("Camera")->AddComponent<Camera>();
    EXPECT_EQ(SoundsManager::Instance(), nullptr);
    EXPECT_EQ(SoundsManager::RandomClipFromBank("fx:coin"), nullptr);
    EXPECT_EQ(SoundsManager::CreateSoundOnCamera("fx:coin", 1, true), nullptr);
    EXPECT_EQ(SoundsManager::SoundEmitterTemplate(), nullptr);
}

} // namespace
} // namespace strat
