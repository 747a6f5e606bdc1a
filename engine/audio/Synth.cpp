/*
 * Turns a JSON sound description into checked recipes, then renders a recipe into samples.
 * ReadSoundBank reads each entry through the Reflect methods and applies range checks the field
 * reader cannot make. An entry with a fault is left out and its errors are appended to the
 * caller's list, so one bad sound does not cost the others. Mixers come out ordered parent before
 * child. Synthesize runs later on one recipe and relies on those checks: it validates nothing
 * itself, and adds up the layers, each with its own oscillator or noise, filters and envelope.
 * Nothing is kept between calls, so equal input gives equal samples.
 */
#include "engine/audio/Synth.h"

#include "engine/core/Random.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace strat {

// CheckClip looks up some of these same keys in the raw JSON and reports faults under them, so a
// key renamed here must be renamed there too.
void ToneLayer::Reflect(Reflector& r) {
    r("wave", wave)("freq", freq)("freqEnd", freqEnd)("sweep", sweep)("gain", gain)("start", start)("length",
                                                                                                    length);
    r("attack", attack)("decay", decay)("release", release);
    r("lowpass", lowpass)("lowpassEnd", lowpassEnd)("highpass", highpass)("highpassEnd", highpassEnd);
    r("tremoloRate", tremoloRate)("tremoloDepth", tremoloDepth)("vibratoRate", vibratoRate);
    r("vibratoDepth", vibratoDepth)("seed", seed);
}

// The name is not a field here: ReadSoundBank takes it from the entry's key in the "clips" object.
void ClipRecipe::Reflect(Reflector& r) {
    r("duration", duration)("gain", gain)("loop", loop)("layers", layers);
}

void MixerRecipe::Reflect(Reflector& r) { r("parent", parent)("volume", volume); }

namespace {

constexpr float kMaxClipSeconds = 30;
// Upper bound for clip, layer and mixer levels alike; 0 is allowed and means silence.
constexpr float kMaxGain = 16;
constexpr size_t kMaxLayers = 32;
constexpr size_t kMaxClips = 256;
// Rendering costs about half a millisecond per second of layer (twice for a loop), all at the
// first play: these keep that stall short.
constexpr double kMaxClipLayerSeconds = 64;
// Summed over the clips kept in the bank. At the cost given above, 240 s is roughly 0.12 s of
// rendering in total, and 64 s for one clip about 32 ms.
constexpr double kMaxBankLayerSeconds = 240;

// Seconds of layer the synthesizer renders for a checked clip.
double LayerSeconds(const ClipRecipe& r) {
    // A length of 0 means "until the clip ends". A looping 2 s clip with one layer starting at 0.5
    // and no length counts (2 - 0.5) * 2 = 3 s, matching the two passes Synthesize makes.
    double total = 0;
    for (const ToneLayer& l : r.layers) {
        const double len = l.length > 0 ? std::min(l.length, r.duration - l.start) : r.duration - l.start;
        total += std::max(0.0, len) * (r.loop ? 2 : 1);
    }
    return total;
}

// Checks what the field reader cannot: ranges and the fields a layer needs.
void CheckClip(ReadContext& c, const ClipRecipe& r, const Json& in, int rate) {
    // Half the sample rate: at 44100 Hz, frequencies must stay below 22050.
    const float nyquist = float(rate) / 2;
    auto fault = [&](const char* field, const std::string& message) {
        c.PushField(field);
        c.Error(message);
        c.PopField();
    };
    // Asks the JSON, not the recipe, because a missing field and a default value look the same in
    // the recipe. The range test below is written as a negation so that NaN fails it too.
    if (!in.contains("duration"))
        fault("duration", "required (seconds)");
    else if (!(r.duration > 0 && r.duration <= kMaxClipSeconds))
        fault("duration", fmt::format("expected seconds in (0, {}], got {}", kMaxClipSeconds, r.duration));
    if (!(r.gain >= 0 && r.gain <= kMaxGain))
        fault("gain", fmt::format("expected a level from 0 to {}, got {}", kMaxGain, r.gain));
    // Returning here also protects the lookup of "layers" below, which on a const Json must not be
    // made for an absent key.
    if (r.layers.empty()) {
        fault("layers", "needs at least one layer");
        return;
    }
    if (r.layers.size() > kMaxLayers) {
        fault("layers", fmt::format("has {} layers; at most {}", r.layers.size(), kMaxLayers));
        return;
    }
    // Raw layers and read layers are matched by index. That holds because the caller runs this
    // check only when the field reader reported no fault.
    const Json& layersIn = in["layers"];
    for (size_t i = 0; i < r.layers.size(); ++i) {
        const ToneLayer& l = r.layers[i];
        const Json& li = layersIn[i];
        c.PushField("layers");
        c.PushIndex(i);
        auto nonNegative = [&](const char* field, float v) {
            if (v < 0) fault(field, fmt::format("expected a value >= 0, got {}", v));
        };
        // Zero passes, as it means "off": no sweep for the End fields, no filter for a cutoff.
        auto frequency = [&](const char* field, float v) {
            if (v < 0 || v >= nyquist)
                fault(field, fmt::format("expected Hz from 0 to below {} (half the sample rate), got {}",
                                         nyquist, v));
        };
        if (l.wave == Wave::Noise) {
            if (li.contains("freq") || li.contains("freqEnd") || li.contains("vibratoRate"))
                fault(li.contains("freq")      ? "freq"
                      : li.contains("freqEnd") ? "freqEnd"
                                               : "vibratoRate",
                      "noise has no pitch; shape it with lowpass and highpass");
        } else if (!li.contains("freq") || l.freq <= 0) {
            fault("freq", li.contains("freq") ? fmt::format("expected Hz above 0, got {}", l.freq)
                                              : "required for a tonal wave (Hz)");
        } else {
            frequency("freq", l.freq);
        }
        frequency("freqEnd", l.freqEnd);
        frequency("lowpass", l.lowpass);
        frequency("lowpassEnd", l.lowpassEnd);
        frequency("highpass", l.highpass);
        frequency("highpassEnd", l.highpassEnd);
        // Synthesize skips a filter whose starting cutoff is 0, so an end value alone would have
        // no effect; it is reported instead of ignored.
        if (l.lowpassEnd > 0 && l.lowpass <= 0) fault("lowpassEnd", "sweeps a cutoff: set lowpass too");
        if (l.highpassEnd > 0 && l.highpass <= 0) fault("highpassEnd", "sweeps a cutoff: set highpass too");
        if (!(l.gain >= 0 && l.gain <= kMaxGain))
            fault("gain", fmt::format("expected a level from 0 to {}, got {}", kMaxGain, l.gain));
        nonNegative("length", l.length);
        nonNegative("attack", l.attack);
        nonNegative("decay", l.decay);
        nonNegative("release", l.release);
        nonNegative("tremoloRate", l.tremoloRate);
        nonNegative("vibratoRate", l.vibratoRate);
        // The duration is compared only when positive, so a bad duration does not add a second
        // fault on every layer.
        if (l.start < 0 || (r.duration > 0 && l.start >= r.duration))
            fault("start", fmt::format("expected seconds from 0 to below the clip's duration {}, got {}",
                                       r.duration, l.start));
        if (l.tremoloDepth < 0 || l.tremoloDepth > 1)
            fault("tremoloDepth", fmt::format("expected 0..1, got {}", l.tremoloDepth));
        // Below 1, the vibrato factor 1 + depth * sin stays above 0, so the pitch never stops or
        // runs backwards.
        if (l.vibratoDepth < 0 || l.vibratoDepth >= 1)
            fault("vibratoDepth",
                  fmt::format("expected a fraction from 0 to below 1, got {}", l.vibratoDepth));
        // One pop for the index and one for "layers"; both are needed or the next layer's error
        // path would grow from this one's.
        c.PopField();
        c.PopField();
    }
    // Runs only on a clip without faults, since LayerSeconds expects sane times. A 16 s loop with
    // two full layers gives 16 * 2 * 2 = 64 and just passes; a third layer is refused.
    if (c.errors && c.errors->empty() && LayerSeconds(r) > kMaxClipLayerSeconds)
        fault("layers", fmt::format("renders {:.1f} s of layers (a loop counts twice); at most {}",
                                    LayerSeconds(r), kMaxClipLayerSeconds));
}

LoadError FileError(const std::string& file, std::string objectPath, std::string field, std::string message) {
    LoadError e;
    e.file = file;
    e.objectPath = std::move(objectPath);
    e.field = std::move(field);
    e.message = std::move(message);
    return e;
}

std::string Quoted(const char* kind, const std::string& name) { return fmt::format("{} \"{}\"", kind, name); }

// Reads every mixer first and orders them afterwards, because a child may come before its parent
// in the file. Each gets its own error list, which decides whether it goes on to the ordering.
void ReadMixers(const Json& in, const std::string& file, SoundBank& bank, std::vector<LoadError>& errors) {
    std::vector<MixerRecipe> read;
    for (auto it = in.begin(); it != in.end(); ++it) {
        std::vector<LoadError> local;
        ReadContext c;
        c.errors = &local;
        c.file = file;
        c.objectPath = Quoted("mixer", it.key());
        MixerRecipe m;
        m.name = it.key();
        FieldTraits<MixerRecipe>::Read(c, it.value(), m);
        if (local.empty() && !(m.volume >= 0 && m.volume <= kMaxGain)) {
            c.PushField("volume");
            c.Error(fmt::format("expected a level from 0 to {}, got {}", kMaxGain, m.volume));
            c.PopField();
        }
        // Caught here for a clear message; in the ordering below such a mixer would merely never
        // be placed.
        if (local.empty() && m.parent == m.name) {
            c.PushField("parent");
            c.Error("a mixer cannot be its own parent");
            c.PopField();
        }
        if (local.empty())
            read.push_back(std::move(m));
        else
            errors.insert(errors.end(), local.begin(), local.end());
    }
    // Parents first, so that the system can link each group as it adds it. What never gets
    // placed names a missing or faulty parent, or sits in a loop.
    std::vector<bool> placed(read.size(), false);
    // Repeats until a pass places nothing, so it ends after at most one pass more than there are
    // mixers. With a (parent b) then b (no parent), the first pass places b, the second a, and the
    // third stops.
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 0; i < read.size(); ++i) {
            if (placed[i]) continue;
            const bool parentReady =
                read[i].parent.empty() ||
                std::any_of(bank.mixers.begin(), bank.mixers.end(),
                            [&](const MixerRecipe& m) { return m.name == read[i].parent; });
            if (!parentReady) continue;
            bank.mixers.push_back(read[i]);
            placed[i] = progress = true;
        }
    }
    for (size_t i = 0; i < read.size(); ++i) {
        if (placed[i]) continue;
        // A parent that was read but not placed is either part of a loop, as when a and b name
        // each other, or hangs on a chain whose last parent was not read.
        const bool exists = std::any_of(read.begin(), read.end(),
                                        [&](const MixerRecipe& m) { return m.name == read[i].parent; });
        errors.push_back(FileError(
            file, Quoted("mixer", read[i].name), "parent",
            exists ? fmt::format("\"{}\" leads back to this mixer or to a faulty one", read[i].parent)
                   : fmt::format("no mixer named \"{}\"", read[i].parent)));
    }
}

// 2-pole state-variable filter (trapezoidal form: stable at any cutoff below Nyquist).
struct Svf {
    // The value of k sets the damping: sqrt(2) gives a Butterworth response, flat with no peak at
    // the cutoff. ic1 and ic2 carry the signal's history from sample to sample, so each filter of
    // each layer needs its own Svf.
    float g = 0, k = std::numbers::sqrt2_v<float>, a1 = 0, a2 = 0, a3 = 0, ic1 = 0, ic2 = 0;
    // No real cutoff is negative, so the first Tune always computes the coefficients.
    float cutoff = -1;
    // Must run before Process, whose low-pass output is silent while the coefficients are zero. A
    // steady cutoff costs one tan for the whole layer. Retuning leaves ic1 and ic2 alone, so a
    // sweep carries on from the current state.
    void Tune(float hz, float rate) {
        if (hz == cutoff) return;
        cutoff = hz;
        // The cap keeps tan away from its pole at half the rate. At 44100 Hz it is 19845, so a
        // cutoff of 21000 passes CheckClip but sounds like 19845.
        g = std::tan(std::numbers::pi_v<float> * std::min(hz, 0.45f * rate) / rate);
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output, or the high-pass one.
    float Process(float v0, bool high) {
        // v1 is the band-pass and v2 the low-pass; the high-pass is what remains of the input once
        // both are taken out.
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return high ? v0 - k * v1 - v2 : v2;
    }
};

// Value at fraction u of a sweep; a target of 0 means no sweep. From 100 to 400 at u = 0.5, Exp
// gives 200 (equal ratios, even steps to the ear) and linear gives 250. Exp needs from > 0 because
// it divides by it.
float Swept(float from, float to, float u, Sweep sweep) {
    if (to <= 0 || to == from) return from;
    if (sweep == Sweep::Exp && from > 0) return from * std::pow(to / from, u);
    return from + (to - from) * u;
}

// FNV-1a: the same noise on every platform for the same clip name.
uint32_t NameHash(const std::string& s) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned matters: plain char is signed on some platforms, and names with
    // non-ASCII bytes would hash differently there.
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

} // namespace

// Faults do not stop the reading, so one call reports as many as it can. The returned bank holds
// only entries that passed, and is empty when the root is not an object.
SoundBank ReadSoundBank(const Json& in, const std::string& fileName, std::vector<LoadError>& errors) {
    SoundBank bank;
    if (!in.is_object()) {
        errors.push_back(FileError(fileName, "", "", "expected an object with \"clips\" and \"mixers\""));
        return bank;
    }
    for (auto it = in.begin(); it != in.end(); ++it)
        if (it.key() != "sampleRate" && it.key() != "clips" && it.key() != "mixers")
            errors.push_back(FileError(fileName, "", it.key(), "unknown field"));
    // Read before the clips, whose frequency limits depend on the rate.
    if (auto r = in.find("sampleRate"); r != in.end()) {
        ReadContext c;
        c.errors = &errors;
        c.file = fileName;
        c.PushField("sampleRate");
        const FieldLimits limits{8000, 96000};
        c.limits = &limits;
        FieldTraits<int>::Read(c, *r, bank.sampleRate);
    }
    if (auto clips = in.find("clips"); clips != in.end()) {
        if (!clips->is_object()) {
            errors.push_back(FileError(fileName, "", "clips", "expected an object of clips by name"));
        } else {
            // Counts only accepted clips. With 200 s used, a 50 s clip is left out, yet a 30 s one
            // after it still fits.
            double bankSeconds = 0;
            for (auto it = clips->begin(); it != clips->end(); ++it) {
                std::vector<LoadError> local;
                ReadContext c;
                c.errors = &local;
                c.file = fileName;
                c.objectPath = Quoted("clip", it.key());
                ClipRecipe r;
                r.name = it.key();
                FieldTraits<ClipRecipe>::Read(c, it.value(), r);
                if (local.empty()) CheckClip(c, r, it.value(), bank.sampleRate);
                if (local.empty() && bank.clips.size() >= kMaxClips)
                    c.Error(fmt::format("left out: the file may hold at most {} clips", kMaxClips));
                else if (local.empty() && bankSeconds + LayerSeconds(r) > kMaxBankLayerSeconds)
                    c.Error(fmt::format("left out: the clips before it already render {:.1f} s of layers, "
                                        "and the file may render at most {}",
                                        bankSeconds, kMaxBankLayerSeconds));
                if (local.empty()) {
                    bankSeconds += LayerSeconds(r);
                    bank.clips.push_back(std::move(r));
                } else
                    errors.insert(errors.end(), local.begin(), local.end());
            }
        }
    }
    if (auto mixers = in.find("mixers"); mixers != in.end()) {
        if (mixers->is_object())
            ReadMixers(*mixers, fileName, bank, errors);
        else
            errors.push_back(FileError(fileName, "", "mixers", "expected an object of mixer groups by name"));
    }
    return bank;
}

AudioClip Synthesize(const ClipRecipe& recipe, int sampleRate) {
    AudioClip clip;
    clip.name = recipe.name;
    clip.sampleRate = sampleRate;
    const float rate = float(sampleRate);
    // Rounded, so 0.5 s at 44100 Hz gives 22050 samples. The clamp matters because converting a
    // negative double to size_t is undefined.
    const size_t total = size_t(std::max(0.0, std::round(double(recipe.duration) * sampleRate)));
    clip.samples.assign(total, 0.0f);
    constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
    // The natural log of 1000, so decay is the time a layer takes to fall to a thousandth of its
    // level. With decay 0.5, it is down 30 dB after 0.25 s.
    constexpr float kLn1000 = 6.907755f; // -60 dB

    for (size_t li = 0; li < recipe.layers.size(); ++li) {
        const ToneLayer& l = recipe.layers[li];
        const size_t begin = std::min(total, size_t(std::round(double(l.start) * sampleRate)));
        const float len =
            l.length > 0 ? std::min(l.length, recipe.duration - l.start) : recipe.duration - l.start;
        const size_t end = std::min(total, begin + size_t(std::round(double(len) * sampleRate)));
        // Skips layers that round to no samples, and keeps len above 0 for the division t / len
        // below.
        if (end <= begin || len <= 0) continue;
        const float attack = std::min(l.attack, len);
        const float release = std::min(l.release, len);
        // Without a seed, the layer index is mixed in so that noise layers of one clip differ
        // instead of adding up as copies. Renaming a clip therefore changes its noise, unless a
        // seed is set.
        Random noise(l.seed != 0 ? uint64_t(uint32_t(l.seed))
                                 : NameHash(recipe.name) ^ (uint64_t(li) * 0x9E3779B9u));
        // Filters, phase and noise live outside the pass loop, so the kept pass of a loop starts
        // from the state the settling pass ended in, not from silent filters that would be heard
        // at the seam.
        Svf low, high;
        double phase = 0; // cycles; double so long tones keep their pitch
        // A loop renders a settling pass first; only the last pass is kept.
        for (int pass = recipe.loop ? 2 : 1; pass > 0; --pass)
            for (size_t i = begin; i < end; ++i) {
                // Counted from the layer's start and restarted for each pass, so envelopes and
                // sweeps repeat exactly in both.
                const float t = float(i - begin) / rate;
                const float u = t / len;
                float s;
                if (l.wave == Wave::Noise) {
                    s = noise.Range(-1.0f, 1.0f);
                } else {
                    // Position within the cycle. At phase 0 sine starts at 0, square and triangle
                    // at +1, and saw at -1.
                    const float p = float(phase);
                    switch (l.wave) {
                    case Wave::Sine:
                        s = std::sin(kTwoPi * p);
                        break;
                    case Wave::Square:
                        s = p < 0.5f ? 1.0f : -1.0f;
                        break;
                    case Wave::Triangle:
                        s = 4 * std::abs(p - 0.5f) - 1;
                        break;
                    default:
                        s = 2 * p - 1;
                        break; // saw
                    }
                    float f = Swept(l.freq, l.freqEnd, u, l.sweep);
                    if (l.vibratoDepth > 0) f *= 1 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
                    // Adds up the current frequency instead of computing freq * t, so sweeps and
                    // vibrato bend the pitch without jumps in the wave. 441 Hz at 44100 advances
                    // 0.01 per sample, a cycle every 100.
                    phase += double(f) / sampleRate;
                    phase -= std::floor(phase);
                }
                // The filters run in series, so setting both leaves a band. Their sweeps are
                // exponential whatever the layer's own sweep says, and they come before the
                // envelope so that it shapes the filtered sound.
                if (l.lowpass > 0) {
                    low.Tune(Swept(l.lowpass, l.lowpassEnd, u, Sweep::Exp), rate);
                    s = low.Process(s, false);
                }
                if (l.highpass > 0) {
                    high.Tune(Swept(l.highpass, l.highpassEnd, u, Sweep::Exp), rate);
                    s = high.Process(s, true);
                }
                // The stages multiply, so attack and release may overlap: with both 1 s on a 1 s
                // layer, the level at 0.5 s is 0.5 * 0.5 = 0.25. Tremolo starts at full level and
                // dips to 1 - depth.
                float env = attack > 0 && t < attack ? t / attack : 1.0f;
                if (l.decay > 0 && t >= attack) env *= std::exp(-kLn1000 * (t - attack) / l.decay);
                if (release > 0 && t > len - release) env *= std::max(0.0f, (len - t) / release);
                if (l.tremoloDepth > 0)
                    env *= 1 - l.tremoloDepth * (0.5f - 0.5f * std::cos(kTwoPi * l.tremoloRate * t));
                if (pass == 1) clip.samples[i] += s * env * l.gain;
            }
    }
    // The peak is known only after all layers are summed and the gain applied, hence a second
    // loop. A raw peak of 0.8 with gain 2 reaches 1.6 and is scaled back to 1; with gain 0.5 it
    // stays at 0.4, as quiet clips are not raised.
    float peak = 0;
    for (float& v : clip.samples) {
        v *= recipe.gain;
        peak = std::max(peak, std::abs(v));
    }
    if (peak > 1)
        for (float& v : clip.samples) v /= peak;
    return clip;
}

} // namespace strat
