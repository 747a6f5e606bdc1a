#pragma once
// The game services a steady-play scene needs, stood up in code: the game manager (pools), a
// main camera, and a sound manager on the silent clock whose "fx:shot" plays one short clip.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "game/core/SoundsManager.h"
#include "game/meta/GameManager.h"

namespace strat::test {

inline void StandUpShotSounds(World& world, size_t clipSamples) {
    AudioSystem& audio = world.System<AudioSystem>();
    audio.UseSilentClock();
    AudioClip clip;
    clip.name = "shot";
    clip.sampleRate = 8000;
    clip.samples.assign(clipSamples, 0.1f);
    audio.AddClip(clip);
    audio.AddMixer("SFX");
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    SceneObject* cam = world.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    SceneObject* emitter = world.CreateTemplate("SoundEmitter");
    emitter->AddComponent<AudioSource>();
    auto* sounds = world.CreateObject("Sounds")->AddComponent<SoundsManager>();
    sounds->Mixers = {"SFX"};
    sounds->soundEmitterTemplate = emitter;
    sounds->Groups = {{"fx", {{"shot", {{"shot", 1, 1, 0.1f}}}}}};
}

} // namespace strat::test
