#pragma once
// Plays one clip at a time through the world's AudioSystem. Designer fields are read on every
// frame while it plays, so gameplay may change Volume or Pitch directly (a walk loop fading in).
// Disabling the component or its object stops the sound.
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

#include <string>

namespace strat {

class AudioSystem;

class AudioSource : public Component {
public:
    std::string Clip;         // catalogue clip name; may be empty when code calls SetClip
    float Volume = 1;         // linear gain; 1 = as the clip was made
    float Pitch = 1;          // playback rate: 2 plays an octave up in half the time; below 0 counts as 0
    bool Loop = false;        // restart at the clip's end instead of stopping
    bool PlayOnStart = false; // play at start, and again whenever the component is re-enabled
    std::string Mixer;        // mixer group name; empty: "Master" when defined, else straight out
    float SpatialBlend = 0;   // 0 = flat, 1 = positioned; kept for emitter templates, heard flat for now

    void Reflect(Reflector& r) override;
    void OnEnabled() override;
    void OnStart() override;
    void OnDisabled() override;
    ~AudioSource() override;

    // Starts the clip from its beginning (also when it is playing or paused). Does nothing on a
    // source that is not live or has no clip (an unknown Clip name is logged once).
    void Play();
    // Stops and rewinds.
    void Stop();
    // Holds the clip where it is; UnPause() goes on from there.
    void Pause();
    void UnPause();
    // True from Play until the clip ends (never for a looping one), Stop, or Pause.
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    // Seconds into the clip, in clip time: at pitch 2 it runs twice as fast as the clock.
    // 0 when stopped or ended. Updated once a frame (and by Play, Stop).
    float time() const { return position_; }

    // Sets the clip to play next; Clip takes its name. The clip must outlive its use; catalogue
    // clips do. Null clears it.
    void SetClip(const AudioClip* clip);
    // The clip Play would use: SetClip's, or the catalogue clip named by Clip (null if none).
    const AudioClip* clip();
    void SetMixer(const MixerGroup* group) { Mixer = group ? group->name : std::string(); }

private:
    friend class AudioSystem;
    AudioSystem& system();
    const MixerGroup* ResolveMixer();

    AudioSystem* system_ = nullptr;
    const AudioClip* clip_ = nullptr;
    std::string reportedClip_;      // unknown clip name already logged
    std::string resolvedMixerName_; // Mixer as last resolved
    const MixerGroup* mixer_ = nullptr;
    bool mixerResolved_ = false;
    int voice_ = -1; // slot in the system's voice table, -1 when none
    bool playing_ = false;
    bool paused_ = false;
    float position_ = 0;
};

} // namespace strat
