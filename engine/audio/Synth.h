#pragma once
// Clips synthesized from recipes, and the reader of the sound file (content/sounds.json).
// The game ships no recorded audio: every clip is a sum of layers rendered at load.
//
// File format:
//   {
//     "sampleRate": 44100,                       optional, 8000..96000, default 44100
//     "clips": {
//       "coin": { "duration": 0.35,              seconds, required, > 0 and <= 30
//                 "gain": 1,                     optional, 0..16, scales the whole clip
//                 "loop": false,                 made to repeat: rendered twice, the second pass
//                                                kept, so filters and oscillators have settled
//                                                and the end runs into the start without a click
//                 "layers": [ {                  required, 1 to 32
//                   "wave": "sine",              sine | square | triangle | saw | noise
//                   "freq": 1320,                Hz at the layer's start; required except for noise
//                   "freqEnd": 1760,             Hz at its end (a sweep); 0 or absent = no sweep
//                   "sweep": "exp",              exp (equal ratios per second) | linear
//                   "gain": 0.5,                 peak level of the layer, 0..16, default 1
//                   "start": 0, "length": 0,     seconds into the clip; length 0 = to the clip's end
//                   "attack": 0.005,             seconds of linear rise, default 0.002
//                   "decay": 0.2,                seconds to fall by 60 dB after the attack; 0 = hold
//                   "release": 0.005,            seconds of linear fade before the layer ends
//                   "lowpass": 0, "lowpassEnd": 0,     cutoff in Hz (2-pole), 0 = off; End sweeps it
//                   "highpass": 0, "highpassEnd": 0,
//                   "tremoloRate": 0, "tremoloDepth": 0,  Hz; 0..1 of the level
//                   "vibratoRate": 0, "vibratoDepth": 0,  Hz; fraction of the frequency, < 1
//                   "seed": 0                    noise only; 0 = derived from the clip name
//                 } ] } },
//     "mixers": { "Master": { "volume": 1 }, "SFX": { "parent": "Master", "volume": 0.8 } }
//   }                                            volume 0..16
// Rendering is bounded, since it all happens at the first play: a clip renders at most 64 s of
// layers (the sum of its layers' lengths, twice for a loop), the file at most 240 s over at most
// 256 clips; a clip past either bound is reported and left out.
// Layers add up; a clip whose peak would pass 1 is scaled down to fit. Unknown fields are
// errors (a typo must not go quiet). A faulty clip or mixer is reported with the file, its name
// and the field, and left out; the rest of the file still loads. A looping clip keeps whole
// periods of its tones (and tremolo) in its duration, and layers that span the whole clip set
// attack and release to 0.
#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"

#include <string>
#include <vector>

namespace strat {

enum class Wave { Sine, Square, Triangle, Saw, Noise };
STRAT_ENUM_NAMES(Wave, "sine", "square", "triangle", "saw", "noise")
enum class Sweep { Exp, Linear };
STRAT_ENUM_NAMES(Sweep, "exp", "linear")

struct ToneLayer {
    Wave wave = Wave::Sine;
    float freq = 0;    // Hz
    float freqEnd = 0; // Hz; 0 = freq
    Sweep sweep = Sweep::Exp;
    float gain = 1;
    float start = 0;  // seconds into the clip
    float length = 0; // seconds; 0 = to the clip's end
    float attack = 0.002f;
    float decay = 0; // seconds to -60 dB; 0 = hold the level
    float release = 0.005f;
    float lowpass = 0, lowpassEnd = 0;   // Hz; 0 = off / no sweep
    float highpass = 0, highpassEnd = 0; // Hz; 0 = off / no sweep
    float tremoloRate = 0, tremoloDepth = 0;
    float vibratoRate = 0, vibratoDepth = 0;
    int seed = 0;
    void Reflect(Reflector& r);
};

struct ClipRecipe {
    std::string name;
    float duration = 0; // seconds
    float gain = 1;
    bool loop = false;
    std::vector<ToneLayer> layers;
    void Reflect(Reflector& r);
};

struct MixerRecipe {
    std::string name;
    std::string parent; // empty: a top group
    float volume = 1;
    void Reflect(Reflector& r);
};

struct SoundBank {
    int sampleRate = 44100;
    std::vector<ClipRecipe> clips;   // file order
    std::vector<MixerRecipe> mixers; // parents before children
};

// Reads a parsed sound file. Faults are appended to `errors` (with `fileName`); faulty clips and
// mixers are left out of the result.
SoundBank ReadSoundBank(const Json& in, const std::string& fileName, std::vector<LoadError>& errors);

// Renders a recipe (as ReadSoundBank leaves it: checked) to mono PCM.
AudioClip Synthesize(const ClipRecipe& recipe, int sampleRate);

} // namespace strat
