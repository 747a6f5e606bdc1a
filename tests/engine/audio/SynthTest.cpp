// Clip synthesis from recipes, the sound file's faults, and the shipped sound file.
#include "engine/audio/Synth.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "helpers/TempDir.h"
#include "tests/engine/audio/AudioSignal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace strat {
namespace {

using testing::PeakIn;
using testing::ZeroCrossingHz;

// Renders recipes to samples and measures them, and feeds faulty sound files to the reader to
// check what it reports and what it keeps. Recipes take the same path as a shipped file: JSON text
// goes through ReadSoundBank, and the resulting recipe goes to Synthesize. The Synth tests read
// frequency from zero crossings and level from peaks over time windows. The SoundFile tests cover
// the reader's errors and limits, then the audio system reading a file on first use, and last the
// shipped content.
constexpr int kRate = 44100;

// One clip recipe read through the file reader, so tests use the designer's format.
ClipRecipe Recipe(const char* clipJson) {
    std::vector<LoadError> errors;
    // The reader expects a whole file, so the clip is wrapped as the only entry under "clips".
    const Json file = {{"clips", {{"test", Json::parse(clipJson)}}}};
    SoundBank bank = ReadSoundBank(file, "sounds.json", errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].Format());
    // A recipe that fails to read has already failed the test above; the empty one returned here
    // keeps the index in range.
    return bank.clips.empty() ? ClipRecipe{} : bank.clips[0];
}

// Sample index for a time, cut down to a whole number: 0.1 s is 4410.
size_t At(double seconds) { return size_t(seconds * kRate); }

TEST(Synth, WavesHoldTheirFrequencyAndLevel) {
    for (const char* wave : {"sine", "square", "triangle", "saw"}) {
        SCOPED_TRACE(wave);
        const std::string json = std::string(R"({"duration": 0.5, "layers": [{"wave": ")") + wave +
                                 R"(", "freq": 440, "gain": 0.5}]})";
        const AudioClip clip = Synthesize(Recipe(json.c_str()), kRate);
        ASSERT_EQ(clip.samples.size(), At(0.5));
        EXPECT_NEAR(ZeroCrossingHz(clip.samples, At(0.05), At(0.45), kRate), 440, 3);
        EXPECT_NEAR(PeakIn(clip.samples, At(0.05), At(0.45)), 0.5f, 0.02f);
    }
}

// The second recipe leaves out "sweep", so it also pins the default, which is equal ratios.
TEST(Synth, SweepsMoveTheFrequencyLinearlyOrByEqualRatios) {
    const AudioClip linear = Synthesize(
        Recipe(
            R"({"duration": 1, "layers": [{"wave": "sine", "freq": 300, "freqEnd": 900, "sweep": "linear"}]})"),
        kRate);
    const AudioClip ratio = Synthesize(
        Recipe(R"({"duration": 1, "layers": [{"wave": "sine", "freq": 300, "freqEnd": 900}]})"), kRate);
    // A window's crossings give its mean frequency. The linear sweep goes from 300 to 360 Hz in
    // the first tenth of a second, so 330 is expected; the middle and last windows average 600 and
    // 870 in the same way.
    EXPECT_NEAR(ZeroCrossingHz(linear.samples, At(0), At(0.1), kRate), 330, 12);
    EXPECT_NEAR(ZeroCrossingHz(linear.samples, At(0.45), At(0.55), kRate), 600, 12);
    EXPECT_NEAR(ZeroCrossingHz(linear.samples, At(0.9), At(1.0), kRate), 870, 12);
    // Halfway by equal ratios is 300 times the square root of 3, about 520 Hz. That is far enough
    // from the linear 600 to tell the two sweeps apart.
    EXPECT_NEAR(ZeroCrossingHz(ratio.samples, At(0.45), At(0.55), kRate), 300 * std::sqrt(3.0), 12);
}

// The layer starts at 0.1 s, is at full level at 0.15, has decayed by 0.45 and is cut at 0.7. Each
// reading below falls on or between those points.
TEST(Synth, EnvelopeRisesDecaysAndStaysInsideTheLayer) {
    // 1 kHz: a 2 ms window holds two periods, enough to read the level.
    const AudioClip clip = Synthesize(Recipe(R"({"duration": 1, "layers": [{"wave": "sine", "freq": 1000,
        "gain": 0.8, "start": 0.1, "length": 0.6, "attack": 0.05, "decay": 0.3, "release": 0}]})"),
                                      kRate);
    auto level = [&](double t) { return PeakIn(clip.samples, At(t - 0.001), At(t + 0.001)); };
    EXPECT_EQ(PeakIn(clip.samples, 0, At(0.1)), 0.0f);
    EXPECT_NEAR(level(0.125), 0.4f, 0.03f);  // half way up the attack
    EXPECT_NEAR(level(0.15), 0.8f, 0.03f);   // attack done
    // 0.1 s into a 0.3 s decay that falls 60 dB in all gives -20 dB, a tenth of 0.8.
    EXPECT_NEAR(level(0.25), 0.08f, 0.015f); // a third of the decay: -20 dB
    // -60 dB is a thousandth, so about 0.0008 is left, under the limit.
    EXPECT_LT(level(0.45), 0.002f);          // decay done: -60 dB
    // One sample past the end leaves room for the rounding in At.
    EXPECT_EQ(PeakIn(clip.samples, At(0.7) + 1, clip.samples.size()), 0.0f);
}

TEST(Synth, NoiseIsRepeatableAndFiltersShapeIt) {
    const char* white = R"({"duration": 0.5, "layers": [{"wave": "noise", "gain": 0.5}]})";
    const AudioClip a = Synthesize(Recipe(white), kRate);
    // Compares every sample, so the noise has to come from a fixed seed and not from state carried
    // between renders.
    EXPECT_EQ(a.samples, Synthesize(Recipe(white), kRate).samples);
    EXPECT_NE(
        a.samples,
        Synthesize(Recipe(R"({"duration": 0.5, "layers": [{"wave": "noise", "gain": 0.5, "seed": 7}]})"),
                   kRate)
            .samples);
    double sum = 0, squares = 0;
    for (float v : a.samples) sum += v, squares += double(v) * v;
    EXPECT_NEAR(sum / double(a.samples.size()), 0, 0.01);
    // Values spread evenly over -0.5 to 0.5 have an RMS of 0.5 divided by the square root of 3,
    // about 0.289. Together with the mean near zero this checks the spread, which a peak alone
    // would not.
    EXPECT_NEAR(std::sqrt(squares / double(a.samples.size())), 0.5 / std::sqrt(3.0), 0.02);

    // Crossings count how much high content is left.
    const AudioClip low =
        Synthesize(Recipe(R"({"duration": 0.5, "layers": [{"wave": "noise", "lowpass": 300}]})"), kRate);
    const AudioClip high =
        Synthesize(Recipe(R"({"duration": 0.5, "layers": [{"wave": "noise", "highpass": 8000}]})"), kRate);
    // Independent samples change sign about every second time. At 44100 Hz that makes some 22050
    // crossings a second, or about 11025 Hz by this measure, well over the 8000 asked for.
    const double whiteRate = ZeroCrossingHz(a.samples, 0, a.samples.size(), kRate);
    EXPECT_GT(whiteRate, 8000);
    EXPECT_LT(ZeroCrossingHz(low.samples, 0, low.samples.size(), kRate), 1000);
    // Compared with the unfiltered noise, since removing low content raises the crossing rate
    // above that baseline.
    EXPECT_GT(ZeroCrossingHz(high.samples, 0, high.samples.size(), kRate), whiteRate);
}

// Two equal sines in step add to exactly twice the level, and 0.6 is left alone because it is
// below full scale. The second clip would go far beyond 1 and must come out peaking at 1.
TEST(Synth, LayersAddUpAndLoudClipsAreScaledToFit) {
    const AudioClip two = Synthesize(Recipe(R"({"duration": 0.2, "layers": [
        {"wave": "sine", "freq": 400, "gain": 0.3}, {"wave": "sine", "freq": 400, "gain": 0.3}]})"),
                                     kRate);
    EXPECT_NEAR(PeakIn(two.samples, 0, two.samples.size()), 0.6f, 0.01f);
    const AudioClip loud = Synthesize(Recipe(R"({"duration": 0.2, "gain": 3, "layers": [
        {"wave": "sine", "freq": 400}, {"wave": "square", "freq": 400}]})"),
                                      kRate);
    EXPECT_FLOAT_EQ(PeakIn(loud.samples, 0, loud.samples.size()), 1.0f);
}

// Every case puts one faulty clip beside a sound one. The reader must report a single error with
// the right place and text, and still return the other clip.
TEST(SoundFile, FaultsNameFileClipAndFieldAndSkipOnlyThatClip) {
    struct Case {
        const char* clip;
        const char* field;
        const char* says;
    };
    // The last two cases are about rendered length: three layers of 30 s make 90 s, and a looping
    // clip with layers of 30 s and 5 s makes twice 35, which is 70. Both are over the limit of 64.
    const Case cases[] = {
        {R"({"duration": 0.5, "layers": [{"wave": "buzz", "freq": 440}]})", "layers[0].wave",
         "unknown value"},
        {R"({"layers": [{"wave": "sine", "freq": 440}]})", "duration", "required"},
        {R"({"duration": -1, "layers": [{"wave": "sine", "freq": 440}]})", "duration", "expected seconds"},
        {R"({"duration": 0.5, "layers": []})", "layers", "at least one"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine"}]})", "layers[0].freq", "required"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine", "freq": "high"}]})", "layers[0].freq",
         "expected a number"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine", "freq": 30000}]})", "layers[0].freq",
         "half the sample rate"},
        {R"({"duration": 0.5, "layers": [{"wave": "noise", "freq": 440}]})", "layers[0].freq", "no pitch"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine", "freq": 440, "gian": 1}]})", "layers[0].gian",
         "unknown field"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine", "freq": 440}, {"wave": "sine", "freq": 440, "start": 0.5}]})",
         "layers[1].start", "below the clip's duration"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine", "freq": 440, "tremoloDepth": 2}]})",
         "layers[0].tremoloDepth", "0..1"},
        {R"({"duration": 0.5, "layers": [{"wave": "sine", "freq": 440, "lowpassEnd": 200}]})",
         "layers[0].lowpassEnd", "set lowpass"},
        {R"({"duration": 0.5, "gain": 1e30, "layers": [{"wave": "sine", "freq": 440}]})", "gain",
         "expected a level from 0 to 16, got 1e+30"},
        {R"({"duration": 0.5, "layers": [{"wave": "noise", "gain": 3e38}]})", "layers[0].gain",
         "expected a level from 0 to 16, got 3e+38"},
        {R"({"duration": 30, "layers": [{"wave": "noise"}, {"wave": "noise"}, {"wave": "noise"}]})", "layers",
         "renders 90.0 s of layers (a loop counts twice); at most 64"},
        {R"({"duration": 30, "loop": true, "layers": [{"wave": "noise"}, {"wave": "noise", "length": 5}]})",
         "layers", "renders 70.0 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        Json file = {{"clips", Json::object()}};
        file["clips"]["good"] =
            Json::parse(R"({"duration": 0.1, "layers": [{"wave": "sine", "freq": 440}]})");
        file["clips"]["bad"] = Json::parse(c.clip);
        std::vector<LoadError> errors;
        const SoundBank bank = ReadSoundBank(file, "content/sounds.json", errors);
        // An assert, because the checks below read errors[0].
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0].Format());
        EXPECT_EQ(errors[0].file, "content/sounds.json");
        EXPECT_EQ(errors[0].objectPath, "clip \"bad\"");
        EXPECT_EQ(errors[0].field, c.field);
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
        ASSERT_EQ(bank.clips.size(), 1u);
        EXPECT_EQ(bank.clips[0].name, "good");
    }
}

// What a sound file may ask the synthesizer for, since all of it renders at the first play.
TEST(SoundFile, SizesAreBoundedAndReported) {
    // The rate is 2 to the power of 32 plus 8000. Cut to 32 bits it would become 8000, which is in
    // range, so the check has to be made on the full value.
    Json file = {{"sampleRate", 4294975296ull}, {"clips", Json::object()}};
    Json many = Json::parse(R"({"duration": 0.1, "layers": []})");
    // One layer more than the 32 allowed.
    for (int i = 0; i < 33; ++i) many["layers"].push_back(Json::parse(R"({"wave": "sine", "freq": 440})"));
    file["clips"]["many"] = many;
    // Five clips of 60 s of layers: the fifth passes the file's 240 s.
    for (const char* name : {"n1", "n2", "n3", "n4", "n5"})
        file["clips"][name] =
            Json::parse(R"({"duration": 30, "layers": [{"wave": "noise"}, {"wave": "noise"}]})");
    std::vector<LoadError> errors;
    const SoundBank bank = ReadSoundBank(file, "sounds.json", errors);
    std::vector<std::string> lines;
    for (const LoadError& e : errors) lines.push_back(e.Format());
    // n1 to n4 fill the 240 s exactly and are kept, so the limit itself is allowed. The refused
    // clip "many" takes nothing from that budget. The lines are compared in order as well as in
    // wording.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "sounds.json: sampleRate: 4294975296 is out of range (8000 to 96000)",
                         "sounds.json: clip \"many\": layers: has 33 layers; at most 32",
                         "sounds.json: clip \"n5\": left out: the clips before it already render 240.0 s of "
                         "layers, and the file may render at most 240",
                     }));
    // A rate that is refused falls back to 44100.
    EXPECT_EQ(bank.sampleRate, 44100);
    ASSERT_EQ(bank.clips.size(), 4u);
    EXPECT_EQ(bank.clips[3].name, "n4");
    // The loudest the limits allow still renders finite samples inside [-1, 1].
    const AudioClip loud = Synthesize(Recipe(R"({"duration": 0.2, "gain": 16, "layers": [
        {"wave": "square", "freq": 400, "gain": 16}, {"wave": "saw", "freq": 300, "gain": 16}]})"),
                                      kRate);
    // Before scaling, two layers at gain 16 under a clip gain of 16 can reach 16 x (16 + 16) =
    // 512.
    for (float v : loud.samples) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f);
}

// UI is written before its parent and must still come out after it. The faults are a missing
// parent, a group that is its own parent, a pair that name each other, a negative volume and one
// too large.
TEST(SoundFile, MixerFaultsAreReportedAndParentsComeFirst) {
    const Json file = Json::parse(R"({"mixers": {
        "UI": {"parent": "Master", "volume": 0.5}, "Master": {"volume": 1}, "SFX": {"parent": "Nope"},
        "A": {"parent": "B"}, "B": {"parent": "A"}, "Loud": {"volume": -1}, "Self": {"parent": "Self"},
        "Huge": {"volume": 1e30}}})");
    std::vector<LoadError> errors;
    const SoundBank bank = ReadSoundBank(file, "sounds.json", errors);
    // With parents first, groups can be created in list order, as AddMixer is given its parent as
    // a pointer to an existing group.
    ASSERT_EQ(bank.mixers.size(), 2u);
    EXPECT_EQ(bank.mixers[0].name, "Master");
    EXPECT_EQ(bank.mixers[1].name, "UI");
    std::vector<std::string> where;
    for (const LoadError& e : errors) where.push_back(e.objectPath + " " + e.field);
    // Sorted so that the order in which the reader finds the faults does not matter here.
    std::sort(where.begin(), where.end());
    EXPECT_EQ(where, (std::vector<std::string>{"mixer \"A\" parent", "mixer \"B\" parent",
                                               "mixer \"Huge\" volume", "mixer \"Loud\" volume",
                                               "mixer \"SFX\" parent", "mixer \"Self\" parent"}));
}

// Follows one content folder through the audio system: nothing is read at construction, the first
// request loads the file, and later requests use what was loaded.
TEST(SoundFile, TheSystemReadsItOnFirstUseAndReportsOnce) {
    testing::TempDir dir;
    dir.Write("sounds.json", R"({"clips": {
        "beep": {"duration": 0.25, "layers": [{"wave": "sine", "freq": 880}]},
        "broken": {"duration": 0.25, "layers": [{"wave": "sine", "freq": -5}]}},
      "mixers": {"Master": {"volume": 0.5}, "SFX": {"parent": "Master", "volume": 0.5}}})");
    // Created before the world so that it would also catch anything logged during construction.
    LogCapture log;
    WorldConfig config;
    config.contentDir = dir.path();
    World world(config);
    AudioSystem& audio = world.System<AudioSystem>();
    EXPECT_TRUE(log.lines.empty()); // nothing read before a sound is asked for

    const AudioClip* beep = audio.Clip("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_FLOAT_EQ(beep->length(), 0.25f);
    EXPECT_EQ(audio.Clip("beep"), beep); // synthesized once
    EXPECT_EQ(audio.Clip("broken"), nullptr);
    EXPECT_EQ(audio.Clip("broken"), nullptr);
    ASSERT_EQ(audio.LoadErrors().size(), 1u);
    EXPECT_EQ(audio.LoadErrors()[0].field, "layers[0].freq");
    EXPECT_TRUE(log.Contains("sounds.json: clip \"broken\": layers[0].freq"));
    // Asking for "broken" twice adds only one error to the one from reading the file.
    EXPECT_EQ(log.Count(LogLevel::Error), 2); // the fault, and the unknown name once
    ASSERT_NE(audio.Mixer("SFX"), nullptr);
    // The group's own 0.5 times Master's 0.5.
    EXPECT_FLOAT_EQ(audio.Mixer("SFX")->effectiveVolume(), 0.25f);
    // The clip with the fault is not listed.
    EXPECT_EQ(audio.ClipNames(), (std::vector<std::string>{"beep"}));
}

// Runs the real content folder through the system, so a change to the shipped sounds that breaks a
// clip, drops a listed name or leaves it nearly silent fails here.
TEST(SoundFile, ShippedClipsLoadCleanAndAreHeard) {
    WorldConfig config;
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    AudioSystem& audio = world.System<AudioSystem>();
    EXPECT_TRUE(audio.LoadErrors().empty());
    const char* needed[] = {"coin",        "click",   "buy",        "raise",     "lower",     "timerTick",
                            "waveStart",   "capture", "pencil",     "footsteps", "bossSteps", "deathThud",
                            "playerDeath", "gunshot", "cannonShot", "explosion", "hit",       "heal",
                            "levelUp",     "win",     "lose",       "engineHum", "plane"};
    // These names must exist in the shipped file; further clips in it are checked only by the
    // empty error list above.
    for (const char* name : needed) {
        SCOPED_TRACE(name);
        const AudioClip* clip = audio.FindClip(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.02f);
        EXPECT_LE(clip->length(), 4.0f);
        double squares = 0;
        float peak = 0;
        for (float v : clip->samples) {
            // Has to be checked sample by sample: std::max keeps the old peak when compared with
            // NaN, so a NaN would not show there.
            ASSERT_TRUE(std::isfinite(v));
            squares += double(v) * v;
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.2f);
        EXPECT_LE(peak, 1.0f);
        // The RMS catches a clip that reaches the peak with a lone spike and is otherwise almost
        // silent.
        EXPECT_GT(std::sqrt(squares / double(clip->samples.size())), 0.01);
    }
    // Loops must join without a click.
    for (const char* name : {"footsteps", "bossSteps", "engineHum", "plane"}) {
        SCOPED_TRACE(name);
        const AudioClip* clip = audio.FindClip(name);
        ASSERT_NE(clip, nullptr);
        // The last sample is followed by the first when the clip repeats, so the jump between them
        // is what would be heard.
        EXPECT_LT(std::abs(clip->samples.front() - clip->samples.back()), 0.1f);
    }
}

} // namespace
} // namespace strat
