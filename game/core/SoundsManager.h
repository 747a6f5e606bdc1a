#pragma once
// Plays the game's sound effects by key. Gameplay names a sound "group:bank" ("fx:coin",
// "characters:death"; case does not matter); the manager picks one clip of that bank at random
// from its catalogue, plays it on an emitter object made from the emitter template, and takes
// the emitter back when its lifespan runs out or, when asked, when its clip ends. Emitters are
// reused (SoundsState keeps them for the world), and a sound that ends by itself plays on across
// a scene load. Everything is reached through statics so any code can play a sound; they act on
// the current world, and with no manager in its scenes nothing plays.
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class AudioSource;

class SoundsManager : public Component {
public:
    // ---- catalogue records ----
    struct SoundClip {
        std::string Clip;      // clip name in the sound catalogue (content/sounds.json)
        float ClipVolume = 1;  // linear, times the manager's SoundVol
        float BasePitch = 1;   // playback rate
        float PitchRandom = 0; // up to this much is added to BasePitch at each play
        void Reflect(Reflector& r) {
            r("Clip", Clip)("ClipVolume", ClipVolume)("BasePitch", BasePitch)("PitchRandom", PitchRandom);
        }
    };
    struct SoundBank {
        std::string Name;
        std::vector<SoundClip> Clips;
        void Reflect(Reflector& r) { r("Name", Name)("Clips", Clips); }
    };
    struct SoundBankGroup {
        std::string Name;
        std::vector<SoundBank> Banks;
        void Reflect(Reflector& r) { r("Name", Name)("Banks", Banks); }
    };
    // One playing sound. Callers that keep it (looped footsteps) drive AS afterwards.
    struct SoundEmitter {
        const AudioClip* AC = nullptr; // the clip played; null when the catalogue has no such clip
        Ref<AudioSource> AS;           // the emitter's source
        float lifespan = -1;           // seconds left; 0 or less: no time limit
        bool KillOnSoundEnd = false;   // removed when the clip has played to its end
        float played = 0;              // clip seconds played, counted on the frame clock
        Ref<SceneObject> GO;           // the emitter object; empty once the sound is over
        uint64_t templateId = 0;       // the template the emitter object was made from
    };
    using EmitterPtr = std::shared_ptr<SoundEmitter>;

    // ---- designer fields ----
    std::vector<std::string> Mixers;       // mixer group names; every emitter goes to the first
    std::vector<SoundBankGroup> Groups;    // the catalogue
    Ref<SceneObject> soundEmitterTemplate; // must carry an AudioSource
    Ref<AudioSource> MusicAudioSource;     // may be empty; kept at the main camera
    float SoundVol = 1;                    // volume factor of every effect

    // ---- statics (of the current world) ----
    // Every emitter not yet removed.
    static std::vector<EmitterPtr>& Sounds();
    // The scene object of the main camera, as last looked up by the camera operations.
    static Ref<SceneObject>& LastCamera();

    static SoundsManager* Instance();
    static SceneObject* SoundEmitterTemplate();
    static SceneObject* _soundEmitterTemplate() { return SoundEmitterTemplate(); }

    // A clip of the bank the key names, or null for a malformed key, a missing group or bank,
    // an empty bank or no manager.
    static const SoundClip* RandomClipFromBank(std::string_view bak);
    static const SoundClip* RandomClipFromList(const std::vector<SoundClip>& Arr);

    // Lifespan in seconds (0 or less: none). Each returns the emitter, or null when nothing plays.
    static EmitterPtr CreateSoundOnPos(std::string_view Name, float Lifespan, bool KillOnSoundEnd,
                                       const Vec3& Pos);
    static EmitterPtr CreateSoundOnObject(std::string_view Name, float Lifespan, bool KillOnSoundEnd,
                                          SceneObject* Obj);
    static EmitterPtr CreateSoundOnCamera(std::string_view Name, float Lifespan, bool KillOnEnd);
    static EmitterPtr CreateSoundOnCamera(const SoundClip* AC, float Lifespan, bool KillOnEnd);
    static EmitterPtr CreateSpatialSoundOnPos(const SoundClip* AC, float Lifespan, bool KillOnSoundEnd,
                                              const Vec3& Pos);
    // The emitter becomes a child of the object and follows it.
    static EmitterPtr CreateSpatialSoundOnObject(const SoundClip* AC, float Lifespan, bool KillOnSoundEnd,
                                                 SceneObject* Obj);
    // No music selection exists; kept for the callers that ask for it.
    static void NextMusicTrack() {}

    void Reflect(Reflector& r) override;
    void OnTick() override;

private:
    static EmitterPtr CreateEmitter(const SoundClip* AC, float Lifespan, bool KillOnSoundEnd, const Vec3& pos,
                                    SceneObject* follow);
    static SceneObject* MainCamera(World& world);
};

} // namespace strat
