/*
 * Owns the sound catalogue, the mixer groups and a fixed table of voices, and mixes the voices
 * into stereo output. The main thread starts, stops and updates voices, while SDL's audio thread
 * renders them in Mix; mutex_ guards what both touch. Without a device, OnInput moves the voices
 * on by frame time instead, so sounds still end when they should. In both cases Sync carries
 * results back to the sources and fresh volume, pitch and loop settings to the voices.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <nlohmann/json.hpp>

namespace strat {

namespace {

// The ALSA library writes its own lines to stderr for every device it fails to find; with no
// sound card that is a screenful before our one clear line. SDL loads the same library by the
// same name, so a quiet handler set here is the one it uses.
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsaLog() {
    // A static initialiser runs once, so reopening the device does not load the library again.
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL); // kept loaded: it holds the handler
        if (!lib) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
            set(&QuietAlsaHandler);
        return true;
    }();
    (void)done;
}
// Moves a voice on without rendering it: the silent clock, and voices at zero gain.
void Advance(double& position, bool& playing, bool& ended, bool loop, double samples, double length) {
    position += samples;
    if (position < length) return;
    if (loop && length > 0) {
        position = std::fmod(position, length);
    } else {
        position = length;
        playing = false;
        ended = true;
    }
}
} // namespace

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
    // Closing comes first, so the callback can no longer run while the tables are taken down.
    Close();
    // Sources normally stop before the system goes (the world destroys objects first).
    for (AudioSource* s : owners_)
        if (s) {
            s->voice_ = -1;
            // Cleared so that a source destroyed later does not call back into a system that is
            // gone.
            s->system_ = nullptr;
        }
}

// ---------------------------------------------------------------- catalogue

void AudioSystem::EnsureLoaded() {
    if (loaded_) return;
    // Set before loading, because FindMixer below calls this method again and would otherwise
    // recurse without end.
    loaded_ = true;
    Content& content = world().content();
    if (content.dir().empty()) return; // a world built in code has no sound file
    if (auto json = content.ReadDataFile("sounds", loadErrors_)) {
        SoundBank bank = ReadSoundBank(*json, (content.dir() / "sounds.json").string(), loadErrors_);
        bankRate_ = bank.sampleRate;
        for (ClipRecipe& r : bank.clips) {
            // Copied first, as the recipe that holds the name is moved into the entry. When a name
            // occurs twice, the first recipe is kept.
            const std::string name = r.name;
            if (!clips_.count(name)) clips_.emplace(name, ClipEntry{std::move(r), nullptr});
        }
        // A parent is looked up among the groups added so far, so it has to come before its
        // children in the bank.
        for (const MixerRecipe& m : bank.mixers) AddMixer(m.name, m.volume, FindMixer(m.parent));
    }
    for (const LoadError& e : loadErrors_) log::Error("{}", e.Format());
}

const std::vector<LoadError>& AudioSystem::LoadErrors() {
    EnsureLoaded();
    return loadErrors_;
}

// A clip is synthesised on first request and kept, so the first call for a name costs more than
// later ones. The pointer stays the same afterwards, even when AddClip replaces the samples.
const AudioClip* AudioSystem::FindClip(std::string_view name) {
    EnsureLoaded();
    auto it = clips_.find(name);
    if (it == clips_.end()) return nullptr;
    if (!it->second.clip)
        it->second.clip = std::make_unique<AudioClip>(Synthesize(it->second.recipe, bankRate_));
    return it->second.clip.get();
}

MixerGroup* AudioSystem::FindMixer(std::string_view name) {
    if (name.empty()) return nullptr;
    EnsureLoaded();
    auto it = mixers_.find(name);
    return it == mixers_.end() ? nullptr : it->second.get();
}

const AudioClip* AudioSystem::Clip(std::string_view name) {
    if (const AudioClip* c = FindClip(name)) return c;
    const std::string key = "clip:" + std::string(name);
    // Each missing name is logged once. The "clip:" and "mixer:" prefixes let both kinds share one
    // list.
    if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) {
        reported_.push_back(key);
        log::Error("audio: no clip named \"{}\" in the sound catalogue", name);
    }
    return nullptr;
}

MixerGroup* AudioSystem::Mixer(std::string_view name) {
    if (MixerGroup* m = FindMixer(name)) return m;
    const std::string key = "mixer:" + std::string(name);
    if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) {
        reported_.push_back(key);
        log::Error("audio: no mixer group named \"{}\"", name);
    }
    return nullptr;
}

// Replaces a clip of the same name in place, so sources and voices that hold its pointer pick up
// the new samples.
const AudioClip* AudioSystem::AddClip(AudioClip clip) {
    EnsureLoaded();
    auto it = clips_.find(clip.name);
    if (it == clips_.end()) {
        const std::string name = clip.name;
        ClipEntry entry;
        entry.recipe.name = name;
        entry.clip = std::make_unique<AudioClip>(std::move(clip));
        return clips_.emplace(name, std::move(entry)).first->second.clip.get();
    }
    if (!it->second.clip) {
        it->second.clip = std::make_unique<AudioClip>(std::move(clip));
    } else {
        // A voice may be playing the old samples right now.
        std::lock_guard lock(mutex_);
        *it->second.clip = std::move(clip);
    }
    return it->second.clip.get();
}

MixerGroup* AudioSystem::AddMixer(std::string name, float volume, MixerGroup* parent) {
    auto& slot = mixers_[name];
    // An existing group is updated, not replaced, so pointers held by sources and child groups
    // stay valid.
    if (!slot) slot = std::make_unique<MixerGroup>();
    slot->name = std::move(name);
    slot->volume = volume;
    slot->parent = parent;
    return slot.get();
}

std::vector<std::string> AudioSystem::ClipNames() {
    EnsureLoaded();
    std::vector<std::string> names;
    for (const auto& [name, _] : clips_) names.push_back(name);
    return names;
}

// ---------------------------------------------------------------- output

bool AudioSystem::OpenDevice() {
    if (backend_ == Backend::Device) return true;
    // The common way out when no device can be used: it logs the reason once, switches to the
    // silent clock and returns false.
    auto noDevice = [&](const char* reason) {
        if (!reportedNoDevice_)
            log::Info("audio: no sound device ({}); sounds are timed by a silent clock", reason);
        reportedNoDevice_ = true;
        UseSilentClock();
        return false;
    };
    if (const char* mode = std::getenv("STRAT_AUDIO"); mode && std::string_view(mode) == "silent")
        return noDevice("STRAT_AUDIO=silent");
    SilenceAlsaLog();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return noDevice(SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512; // ~11 ms: a shot is heard on the frame it is fired
    want.callback = &AudioSystem::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (dev == 0) {
        // Copied before the subsystem is shut down, since SDL owns the text and may overwrite it.
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return noDevice(reason.c_str());
    }
    {
        std::lock_guard lock(mutex_);
        outputRate_ = have.freq;
    }
    device_ = dev;
    backend_ = Backend::Device;
    // SDL opens a device paused, so this call is what starts the callback, unless output has been
    // paused in the meantime.
    SDL_PauseAudioDevice(device_, outputPaused_ ? 1 : 0);
    return true;
}

void AudioSystem::Close() {
    if (device_ != 0) {
        // Must be called without holding mutex_: the callback takes that lock in Mix, and waiting
        // here for it to finish would deadlock.
        SDL_CloseAudioDevice(device_); // waits for the callback to return
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    backend_ = Backend::None;
}

void AudioSystem::UseSilentClock() {
    Close();
    backend_ = Backend::Silent;
    std::lock_guard lock(mutex_);
    outputRate_ = kSilentRate;
}

void AudioSystem::SetOutputPaused(bool paused) {
    outputPaused_ = paused;
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioSystem::EnsureBackend() {
    // Tries the device only while no backend is chosen. After a failure the silent clock stays, so
    // later sounds do not retry the device.
    if (backend_ == Backend::None) OpenDevice();
}

int AudioSystem::voicesInUse() const {
    int n = 0;
    for (int i = 0; i < highWater_; ++i) n += owners_[i] != nullptr;
    return n;
}

void AudioSystem::Callback(void* self, Uint8* stream, int bytes) {
    // A frame is two floats, or 8 bytes, so a buffer of 4096 bytes holds 512 frames.
    static_cast<AudioSystem*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

// Runs on the audio thread, or on whichever thread calls it, and holds the lock for the whole
// block. Voices are summed onto a zeroed buffer and the total is clamped at the end, so loud
// overlaps clip and do not leave the range -1 to 1.
void AudioSystem::Mix(float* stereo, int frames) {
    std::fill_n(stereo, size_t(frames) * 2, 0.0f);
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    const double outRate = outputRate_;
    for (int i = 0; i < highWater_; ++i) {
        Voice& v = voices_[i];
        if (!v.clip || !v.playing) continue;
        const std::vector<float>& s = v.clip->samples;
        const size_t n = s.size();
        const double length = double(n);
        // Clip samples per output frame, which covers both pitch and rate conversion: a 44100 Hz
        // clip at pitch 1 on a 48000 Hz device moves 0.91875 samples a frame.
        const double step = double(v.pitch) * v.clip->sampleRate / outRate;
        // A voice that is silent and stays silent still has to keep time, so it is moved on
        // without rendering. Testing currentGain as well lets a fade to zero finish first.
        if (v.gain <= 0 && v.currentGain <= 0) {
            Advance(v.position, v.playing, v.ended, v.loop, step * frames, length);
            continue;
        }
        const float g0 = v.currentGain;
        // The gain moves in a straight line across the block to avoid clicks. From 0 to 1 over 4
        // frames it is 0.25, 0.5, 0.75 and 1, reaching the target on the last frame.
        const float dg = (v.gain - g0) / float(frames);
        double pos = v.position;
        for (int f = 0; f < frames; ++f) {
            if (pos >= length) {
                if (!v.loop || n == 0) break;
                pos = std::fmod(pos, length);
            }
            const size_t k = size_t(pos);
            const float frac = float(pos - double(k));
            const float a = s[k];
            // Interpolates towards the next sample: at position 2.25, with 0.4 and 0.8 as
            // neighbours, the result is 0.5. After the last sample a loop blends into the first
            // one and a one-shot into silence.
            const float b = k + 1 < n ? s[k + 1] : (v.loop ? s[0] : 0.0f);
            const float x = (a + (b - a) * frac) * (g0 + dg * float(f + 1));
            stereo[2 * f] += x;
            stereo[2 * f + 1] += x;
            pos += step;
        }
        v.position = pos;
        v.currentGain = v.gain;
        // A step of 0 adds no time; it only wraps or ends a voice that reached the end on the last
        // frame.
        Advance(v.position, v.playing, v.ended, v.loop, 0, length);
    }
    for (int i = 0; i < frames * 2; ++i) stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

// ---------------------------------------------------------------- voices

float AudioSystem::GainOf(AudioSource& source) {
    const MixerGroup* m = source.ResolveMixer();
    return std::max(0.0f, source.Volume) * (m ? m->effectiveVolume() : 1.0f);
}

bool AudioSystem::StartVoice(AudioSource& source, const AudioClip& clip) {
    EnsureBackend();
    const float gain = GainOf(source);
    std::lock_guard lock(mutex_);
    // A source that already has a voice restarts in the same slot, so it never holds two.
    int slot = source.voice_;
    if (slot < 0) {
        for (int i = 0; i < kMaxVoices && slot < 0; ++i)
            if (!owners_[i]) slot = i;
        if (slot < 0) {
            if (!reportedFull_)
                log::Warning("audio: all {} voices are in use; {} stays silent", kMaxVoices,
                             source.object().Path());
            reportedFull_ = true;
            return false;
        }
    }
    Voice& v = voices_[slot];
    v = Voice{};
    v.clip = &clip;
    v.pitch = std::max(0.0f, source.Pitch);
    // Both gains are set, so a sound starts at its full level and its attack is not softened by
    // the ramp in Mix.
    v.gain = v.currentGain = gain;
    v.loop = source.Loop;
    v.playing = true;
    owners_[slot] = &source;
    source.voice_ = slot;
    highWater_ = std::max(highWater_, slot + 1);
    return true;
}

// Requires mutex_ to be held. highWater_ is then lowered past free slots at the end: with slots 0
// and 3 in use, freeing 3 brings it from 4 to 1.
void AudioSystem::FreeSlot(int slot) {
    voices_[slot] = Voice{};
    owners_[slot] = nullptr;
    while (highWater_ > 0 && !owners_[highWater_ - 1]) --highWater_;
}

void AudioSystem::ReleaseVoice(AudioSource& source) {
    if (source.voice_ < 0) return;
    std::lock_guard lock(mutex_);
    FreeSlot(source.voice_);
    source.voice_ = -1;
}

void AudioSystem::SetVoicePlaying(AudioSource& source, bool playing) {
    if (source.voice_ < 0) return;
    std::lock_guard lock(mutex_);
    // Pausing changes only this flag, so the position is kept and the slot stays taken.
    voices_[source.voice_].playing = playing;
}

void AudioSystem::Sync() {
    if (highWater_ == 0) return;
    // Gains first, outside the lock: resolving a renamed mixer may log.
    float gains[kMaxVoices];
    // Copied because FreeSlot can lower highWater_ during the loop below.
    const int n = highWater_;
    for (int i = 0; i < n; ++i) gains[i] = owners_[i] ? GainOf(*owners_[i]) : 0.0f;
    std::lock_guard lock(mutex_);
    for (int i = 0; i < n; ++i) {
        AudioSource* s = owners_[i];
        if (!s) continue;
        Voice& v = voices_[i];
        // Mix or the silent clock only marks a voice as ended. The source is updated and the slot
        // freed here, on the main thread, so the audio thread never touches an AudioSource.
        if (v.ended) {
            s->playing_ = s->paused_ = false;
            s->position_ = 0;
            s->voice_ = -1;
            FreeSlot(i);
            continue;
        }
        // Samples divided by the clip's own rate give clip time: 22050 samples at 44100 Hz are 0.5
        // seconds, whatever the pitch.
        s->position_ = float(v.position / v.clip->sampleRate);
        // Only the target is set; Mix ramps currentGain to it over the next block.
        v.gain = gains[i];
        v.pitch = std::max(0.0f, s->Pitch);
        v.loop = s->Loop;
    }
}

void AudioSystem::OnInput() {
    if (backend_ == Backend::Silent && !outputPaused_ && highWater_ > 0) {
        // Unscaled time, so slowing or stopping game time does not stretch sounds, just as a real
        // device would not. At pitch 1, a frame of 0.02 seconds moves a 44100 Hz clip on by 882
        // samples.
        const double dt = world().time().unscaledDeltaTime;
        std::lock_guard lock(mutex_);
        for (int i = 0; i < highWater_; ++i) {
            Voice& v = voices_[i];
            if (v.clip && v.playing)
                Advance(v.position, v.playing, v.ended, v.loop, dt * v.pitch * v.clip->sampleRate,
                        double(v.clip->samples.size()));
        }
    }
    // Runs after the silent clock has moved, so voices that ended this frame are reported to their
    // sources at once.
    Sync();
}

// A second sync in the frame passes on volume, pitch and loop changes made by gameplay since
// OnInput.
void AudioSystem::OnLateUpdate(float) { Sync(); }

} // namespace strat
