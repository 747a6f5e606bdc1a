/*
 * Connects a component's designer fields to a voice in the AudioSystem. Play finds the clip and
 * asks the system for a voice, Pause and UnPause hold and resume that voice, and Stop gives it
 * back. While a voice is held, the system writes the playing flags and position here as it syncs.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(AudioSource)

void AudioSource::Reflect(Reflector& r) {
    r("Clip", Clip)("Volume", Volume)("Pitch", Pitch)("Loop", Loop)("PlayOnStart", PlayOnStart)("Mixer",
                                                                                                Mixer);
    r("SpatialBlend", SpatialBlend);
}

AudioSource::~AudioSource() {
    // The voice table points back at this object, so the slot must be given up before the memory
    // goes.
    if (voice_ >= 0 && system_) system_->ReleaseVoice(*this);
}

AudioSystem& AudioSource::system() {
    if (!system_) system_ = &world().System<AudioSystem>();
    return *system_;
}

void AudioSource::OnEnabled() {
    // Before the component has started, OnStart does the playing; without the started() test the
    // sound could begin twice.
    if (PlayOnStart && started()) Play();
}

void AudioSource::OnStart() {
    if (PlayOnStart) Play();
}

void AudioSource::OnDisabled() { Stop(); }

const AudioClip* AudioSource::clip() {
    // The cached clip holds while its name equals Clip, so changing the field by hand causes a new
    // lookup.
    if (clip_ && clip_->name == Clip) return clip_;
    clip_ = Clip.empty() ? nullptr : system().FindClip(Clip);
    if (!clip_ && !Clip.empty() && reportedClip_ != Clip) {
        reportedClip_ = Clip;
        log::Error("{}: AudioSource: Clip: no clip named \"{}\" in the sound catalogue", object().Path(),
                   Clip);
    }
    return clip_;
}

void AudioSource::SetClip(const AudioClip* clip) {
    clip_ = clip;
    Clip = clip ? clip->name : std::string();
}

const MixerGroup* AudioSource::ResolveMixer() {
    // Runs for each voice on each sync, so the lookup is repeated only when the name changes or
    // Play clears the flag. A failed lookup is cached too, which keeps its error from being logged
    // every frame.
    if (mixerResolved_ && resolvedMixerName_ == Mixer) return mixer_;
    mixerResolved_ = true;
    resolvedMixerName_ = Mixer;
    mixer_ = system().FindMixer(Mixer.empty() ? std::string_view("Master") : std::string_view(Mixer));
    if (!mixer_ && !Mixer.empty())
        log::Error("{}: AudioSource: Mixer: no mixer group named \"{}\"; playing unmixed", object().Path(),
                   Mixer);
    return mixer_;
}

void AudioSource::Play() {
    if (!activeAndEnabled()) {
        log::Warning("{}: AudioSource: Play on a disabled source does nothing", object().Path());
        return;
    }
    const AudioClip* c = clip();
    if (!c) {
        Stop();
        return;
    }
    mixerResolved_ = false; // groups may have been added since
    // False when no voice is free; the source then simply counts as not playing.
    playing_ = system().StartVoice(*this, *c);
    paused_ = false;
    position_ = 0;
}

void AudioSource::Stop() {
    // Uses the member, not system(), so a source that never played does not fetch the system just
    // to stop.
    if (system_) system_->ReleaseVoice(*this);
    playing_ = paused_ = false;
    position_ = 0;
}

void AudioSource::Pause() {
    if (!playing_) return;
    system().SetVoicePlaying(*this, false);
    playing_ = false;
    paused_ = true;
}

void AudioSource::UnPause() {
    // A pause keeps its voice, so without one there is nothing to resume.
    if (!paused_ || voice_ < 0) return;
    system().SetVoicePlaying(*this, true);
    playing_ = true;
    paused_ = false;
}

} // namespace strat
