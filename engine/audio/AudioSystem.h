#pragma once
// The world's audio: a catalogue of clips and mixer groups, and the voices of the playing
// audio sources, heard through the SDL audio device or timed by a silent clock.
//
// Backends. The device opens the first time a sound plays (or on OpenDevice()). When none
// opens (no sound card, CI) or the environment sets STRAT_AUDIO=silent, a silent clock moves
// the voices instead, so clip ends still happen headless. Headless runs that step faster than
// real time must use the silent clock (UseSilentClock()): a device plays in real time.
//
// Time. Voices run on real time, never on the world's time scale: on a device sound goes on
// while the game is frozen at time scale 0, and the silent clock does the same with the frame's
// unscaled time, so the clicks of the fail screen's buttons play and end.
//
// Threads. The device callback mixes a fixed table of voices under a mutex; the main thread
// holds it only briefly (Play, Stop, Pause and one sync per frame). The callback neither
// allocates nor touches components: sources read their state from the sync.
//
// Catalogue. Clips and mixer groups come from the content file "sounds" (format in Synth.h),
// read on first use; each clip is synthesized the first time it is asked for. Clips and groups
// made in code join them. Catalogue clips live as long as the system.
#include "engine/audio/AudioClip.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class AudioSource;

class AudioSystem : public WorldSystem {
public:
    enum class Backend { None, Device, Silent };
    static constexpr int kMaxVoices = 512;
    static constexpr int kSilentRate = 48000;

    AudioSystem();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // ---- catalogue ----
    // The clip of that name (synthesized on first use); null, with an error logged once per
    // name, when neither the sound file nor code defines it.
    const AudioClip* Clip(std::string_view name);
    // The mixer group of that name; null, with an error logged once per name, when unknown.
    MixerGroup* Mixer(std::string_view name);
    // Quiet lookups (no error) for callers that report in their own words.
    const AudioClip* FindClip(std::string_view name);
    MixerGroup* FindMixer(std::string_view name);
    // Adds a clip made in code, or replaces the one of the same name (the pointer stays valid).
    const AudioClip* AddClip(AudioClip clip);
    // Adds a group, or updates the one of the same name (the pointer stays valid).
    MixerGroup* AddMixer(std::string name, float volume = 1, MixerGroup* parent = nullptr);
    // Names of every clip in the catalogue, sorted.
    std::vector<std::string> ClipNames();
    // Reads the sound file now if it has not been read, and returns its faults (content check).
    const std::vector<LoadError>& LoadErrors();

    // ---- output ----
    // Opens the SDL audio device (float32 stereo, 48 kHz asked); false, on the silent clock,
    // when none opens.
    bool OpenDevice();
    // Closes the device, if open, and times the voices by the frame's unscaled seconds.
    void UseSilentClock();
    // Closes the device; voices keep their place until a backend runs again.
    void Close();
    // Holds the output (the application went to the background); voices keep their place.
    void SetOutputPaused(bool paused);
    // A paused application is silent until it resumes.
    void OnAppPause(bool paused) override { SetOutputPaused(paused); }
    Backend backend() const { return backend_; }
    int outputRate() const { return outputRate_; }
    int voicesInUse() const;
    // Renders the next `frames` of interleaved stereo at outputRate(), moving the voices on.
    // The device callback calls it; with the silent clock, tests and tools may call it to hear
    // what would play.
    void Mix(float* stereo, int frames);

    // ---- frame ----
    void OnInput() override;           // silent clock step; sources learn their voices' state
    void OnLateUpdate(float) override; // this frame's volume and pitch changes reach the voices

private:
    friend class AudioSource;
    struct Voice {
        const AudioClip* clip = nullptr;
        double position = 0; // in clip samples
        float pitch = 1;
        float gain = 0;        // target
        float currentGain = 0; // ramps to the target over one buffer: no clicks on changes
        bool loop = false;
        bool playing = false; // false while paused
        bool ended = false;   // reached the end of a clip that does not loop
    };

    // Called by AudioSource on the main thread.
    bool StartVoice(AudioSource& source, const AudioClip& clip);
    void ReleaseVoice(AudioSource& source);
    void SetVoicePlaying(AudioSource& source, bool playing);
    float GainOf(AudioSource& source);

    void EnsureBackend();
    void EnsureLoaded();
    void Sync();
    void FreeSlot(int slot); // mutex held
    static void Callback(void* self, Uint8* stream, int bytes);

    struct ClipEntry {
        ClipRecipe recipe; // synthesized on first use
        std::unique_ptr<AudioClip> clip;
    };
    std::map<std::string, ClipEntry, std::less<>> clips_;
    std::map<std::string, std::unique_ptr<MixerGroup>, std::less<>> mixers_;
    std::vector<std::string> reported_; // unknown names already logged
    std::vector<LoadError> loadErrors_;
    bool loaded_ = false;
    int bankRate_ = 44100;

    Backend backend_ = Backend::None;
    SDL_AudioDeviceID device_ = 0;
    int outputRate_ = kSilentRate;
    bool outputPaused_ = false;
    bool reportedNoDevice_ = false;

    mutable std::mutex mutex_; // guards voices_
    Voice voices_[kMaxVoices];
    AudioSource* owners_[kMaxVoices] = {}; // main thread only
    int highWater_ = 0;                    // slots at and above are free
    bool reportedFull_ = false;
};

} // namespace strat
