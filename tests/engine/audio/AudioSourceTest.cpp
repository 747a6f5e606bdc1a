// Audio sources on the silent clock and in the mixed output: clip ends, pause, lifecycle,
// volume and mixer scaling, pitch.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "tests/engine/audio/AudioSignal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

// Checks playback in two ways: by stepping a world on the silent clock and asking a source for its
// state, and by pulling mixed samples and reading the level or pitch from them. The fixture's
// world owns the objects and the audio system that the tests share. Changes to a source or mixer
// that should reach playing voices are followed by a world step, often of zero seconds, which
// syncs without moving time. Tests that compare levels use constant clips, so an expected sample
// is a plain product of gains.
constexpr float kFrame = 1.0f / 60.0f;

struct AudioTest : ::testing::Test {
    World world;
    // Declared after world, because it refers to a system living inside it.
    AudioSystem& audio = world.System<AudioSystem>();
    void SetUp() override { audio.UseSilentClock(); }

    // A constant level: the mixed output shows the applied gain exactly.
    const AudioClip* Level(const std::string& name, float seconds, float level) {
        AudioClip c;
        c.name = name;
        // The count comes from the clip's own sample rate, so the length in seconds holds whatever
        // that rate is.
        c.samples.assign(size_t(seconds * float(c.sampleRate)), level);
        return audio.AddClip(std::move(c));
    }
    // The object's name matters where logs are checked: it shows up there as a path such as
    // "/Horn". The world owns the source, and the reference is good until its object is destroyed.
    AudioSource& Source(const AudioClip* clip, const std::string& name = "Speaker") {
        AudioSource* s = world.CreateObject(name)->AddComponent<AudioSource>();
        s->SetClip(clip);
        return *s;
    }
    void Run(double seconds) {
        // Rounds to whole frames. As a float, kFrame is slightly above 1/60, so 0.5 s divides to
        // just under 30 and plain truncation would run 29 steps.
        for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) world.Step(kFrame);
    }
    // The output is interleaved stereo, two floats to a frame.
    std::vector<float> Mix(int frames) {
        std::vector<float> out(size_t(frames) * 2);
        audio.Mix(out.data(), frames);
        return out;
    }
};

// Each case gets a world of its own, so its time scale and voices cannot leak into the next one.
// The loop steps until the source stops by itself and notes the clip time halfway.
TEST_F(AudioTest, ClipEndsOnTheSilentClockAtItsPitchWhateverTheTimeScale) {
    struct Case {
        const char* what;
        float pitch;
        bool loop;
        float timeScale;
        double endsAt; // real seconds; < 0: never
    };
    const Case cases[] = {
        {"pitch 1", 1, false, 1, 2.0},      {"pitch 2", 2, false, 1, 1.0}, {"pitch 0.5", 0.5f, false, 1, 4.0},
        {"world frozen", 1, false, 0, 2.0}, // a click on the fail screen still ends
        {"looping", 1, true, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        AudioSystem& a = w.System<AudioSystem>();
        a.UseSilentClock();
        AudioClip two;
        two.name = "two";
        two.samples.assign(2 * 44100, 0.1f);
        AudioSource* s = w.CreateObject("Speaker")->AddComponent<AudioSource>();
        s->SetClip(a.AddClip(std::move(two)));
        s->Pitch = c.pitch;
        s->Loop = c.loop;
        w.SetTimeScale(c.timeScale);
        s->Play();
        // The looping case has no end, so it is sampled at 5 s: two full rounds of the 2 s clip
        // and 1 s into the third.
        const double half = c.endsAt > 0 ? c.endsAt / 2 : 5.0;
        double t = 0, endedAt = -1;
        float timeAtHalf = -1;
        // Six seconds pass the latest expected end, 4 s, so a clip that fails to end leaves
        // endedAt at -1 and fails the check.
        while (t < 6) {
            w.Step(kFrame);
            t += kFrame;
            // The small slack absorbs the rounding that builds up from adding kFrame; without it
            // the reading could come a frame late.
            if (timeAtHalf < 0 && t >= half - 1e-6) timeAtHalf = s->time();
            if (!s->isPlaying()) {
                endedAt = t;
                break;
            }
        }
        if (c.endsAt < 0) {
            EXPECT_TRUE(s->isPlaying());
            EXPECT_NEAR(timeAtHalf, 1.0f, 0.02f); // 5 s into a 2 s loop
        } else {
            EXPECT_NEAR(endedAt, c.endsAt, kFrame + 1e-6);
            // A reading one frame late is off by kFrame times the pitch in clip time, so the
            // tolerance grows with the pitch.
            EXPECT_NEAR(timeAtHalf, 1.0f, 0.02f * c.pitch); // clip time: half of the clip at any pitch
            EXPECT_EQ(s->time(), 0.0f);
            EXPECT_EQ(a.voicesInUse(), 0);
        }
    }
}

// The 3 s pause is longer than the whole clip, so a source that kept running would have ended.
// After it, 0.5 s and 1.4 s add up to 1.9 s, just before the end.
TEST_F(AudioTest, PauseHoldsThePlaceStopRewindsAndPlayRestarts) {
    AudioSource& s = Source(Level("two", 2, 0.1f));
    s.Play();
    Run(0.5);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    Run(3);
    EXPECT_NEAR(s.time(), 0.5f, 0.02f);
    s.UnPause();
    Run(1.4);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 1.9f, 0.02f);
    // Play on a running source starts it over. Without the rewind, the next 1.9 s would run past
    // the end at 2 s.
    s.Play();
    EXPECT_EQ(s.time(), 0.0f);
    Run(1.9);
    EXPECT_TRUE(s.isPlaying()); // restarted, so not yet at its end
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(s.isPaused());
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_EQ(audio.voicesInUse(), 0);
}

TEST_F(AudioTest, SourcesStopWithTheirObjectAndPlayOnStartReplaysOnEnable) {
    AudioSource& s = Source(Level("long", 10, 0.1f));
    s.PlayOnStart = true;
    EXPECT_FALSE(s.isPlaying()); // waits for its start
    world.Step(kFrame);
    EXPECT_TRUE(s.isPlaying());
    s.object().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.voicesInUse(), 0);
    {
        LogCapture log;
        s.Play(); // not live: nothing plays
        EXPECT_FALSE(s.isPlaying());
        EXPECT_TRUE(log.Contains("/Speaker"));
    }
    s.object().SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    // The source goes with its object, so from here on only the audio system is asked.
    world.Destroy(&s.object());
    world.Step(kFrame);
    EXPECT_EQ(audio.voicesInUse(), 0);
}

// Every sample should be the clip's 0.5 times the source's volume times the volumes up the mixer
// chain. Each source is first heard alone, then all of them together.
TEST_F(AudioTest, MixedOutputIsScaledByVolumeAndTheMixerChain) {
    MixerGroup* master = audio.AddMixer("Master", 0.5f);
    MixerGroup* sfx = audio.AddMixer("SFX", 0.8f, master);
    const AudioClip* level = Level("level", 1, 0.5f);
    struct Case {
        float volume;
        const char* mixer;
        float heard;
    };
    const Case cases[] = {
        {1, "", 0.25f},      // no group named: through Master
        {0.5f, "SFX", 0.1f}, // 0.5 × 0.8 × 0.5 × 0.5
        {1, "Master", 0.25f},
        {-1, "SFX", 0.0f}, // negative volume counts as silence
    };
    std::vector<AudioSource*> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mixer);
        AudioSource& s = Source(level);
        s.Volume = c.volume;
        s.Mixer = c.mixer;
        s.Play();
        const std::vector<float> out = Mix(64);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], c.heard, 1e-6f) << i;
        // Paused so that the next case is heard alone; all of them resume for the sum below.
        s.Pause();
        all.push_back(&s);
    }
    for (AudioSource* s : all) s->UnPause();
    // The four cases add up: 0.25 + 0.1 + 0.25 + 0 = 0.6.
    EXPECT_NEAR(Mix(64).back(), 0.6f, 1e-6f);

    // A group turned down reaches the voices at the next sync, ramped over one buffer.
    sfx->volume = 0;
    // A step of zero seconds brings the new volume to the voices without advancing the world.
    // Losing the SFX source's 0.1 takes the sum from 0.6 to 0.5.
    world.Step(0);
    const std::vector<float> ramp = Mix(64);
    EXPECT_GT(ramp.front(), 0.5f);
    EXPECT_NEAR(ramp.back(), 0.5f, 1e-6f);
    EXPECT_NEAR(Mix(64).front(), 0.5f, 1e-6f);
    // Takes away the first source's 0.25, leaving the one that names Master.
    all[0]->Pause();
    EXPECT_NEAR(Mix(64).front(), 0.25f, 1e-6f);
}

// At pitch 2 the 1 s clip is over after 0.5 s and 440 Hz sounds as 880. The frequency and peak are
// read from 0.05 to 0.45 s, clear of both ends.
TEST_F(AudioTest, PitchResamplesTheClipAndEndsItSooner) {
    ClipRecipe tone;
    tone.name = "a440";
    tone.duration = 1;
    tone.layers.push_back({.wave = Wave::Sine, .freq = 440, .gain = 0.5f});
    AudioSource& s = Source(audio.AddClip(Synthesize(tone, 44100)));
    s.Pitch = 2;
    s.Play();
    const int rate = audio.outputRate();
    const std::vector<float> out = Mix(int(0.6 * rate));
    EXPECT_NEAR(testing::ZeroCrossingHz(out, size_t(0.05 * rate), size_t(0.45 * rate), rate, 2), 880, 5);
    EXPECT_NEAR(testing::PeakIn(out, size_t(0.05 * rate), size_t(0.45 * rate), 2), 0.5f, 0.01f);
    // Starts a millisecond after the end at 0.5 s, where the output must be exact silence.
    EXPECT_EQ(testing::PeakIn(out, size_t(0.501 * rate), size_t(0.6 * rate), 2), 0.0f);
    // The mix has already used up the clip; this step lets the source learn of it.
    world.Step(0);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, UnknownNamesAreReportedOnceWithTheSource) {
    LogCapture log;
    AudioSource& s = Source(nullptr, "Horn");
    s.Clip = "nope";
    s.Play();
    s.Play();
    EXPECT_FALSE(s.isPlaying());
    // Two calls to Play, one error. The count is taken before the second source adds a report of
    // its own.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("/Horn: AudioSource: Clip: no clip named \"nope\""));

    // An unknown group plays unmixed rather than not at all.
    AudioSource& t = Source(Level("level", 1, 0.5f), "Drum");
    t.Mixer = "Nowhere";
    t.Play();
    EXPECT_TRUE(t.isPlaying());
    // The clip's 0.5 comes through unscaled.
    EXPECT_NEAR(Mix(8).front(), 0.5f, 1e-6f);
    EXPECT_TRUE(log.Contains("/Drum: AudioSource: Mixer: no mixer group named \"Nowhere\""));
}

} // namespace
} // namespace strat
