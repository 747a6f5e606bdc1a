// The SDL device path: SDL's disk driver writes the mixed float32 stereo output to a file,
// so the test hears what a player would.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/SceneObject.h"
#include "helpers/TempDir.h"
#include "tests/engine/audio/AudioSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

namespace strat {
namespace {

// Sets (or, with null, clears) an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, because setenv may
    // invalidate the pointer getenv returned. The name is kept as a bare pointer and must outlive
    // the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set at all, so the destructor unsets it instead of leaving
    // an empty string.
    std::optional<std::string> old_;
};

TEST(AudioDevice, DiskDriverOutputHoldsTheSynthesizedTone) {
    testing::TempDir dir;
    const std::string file = (dir.path() / "out.raw").string();
    // The variables must be in place before Play opens the device further down.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
    // Cleared so that a value from the surrounding shell has no say in this test.
    ScopedEnv mode("STRAT_AUDIO", nullptr);

    int rate = 0;
    {
        // The world lives in an inner scope, so the device is closed and the world gone before the
        // file is read.
        World world;
        AudioSystem& audio = world.System<AudioSystem>();
        ClipRecipe tone;
        tone.name = "a440";
        tone.duration = 1;
        tone.layers.push_back({.wave = Wave::Sine, .freq = 440, .gain = 0.5f});
        AudioSource* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
        s->SetClip(audio.AddClip(Synthesize(tone, 44100)));
        s->Play(); // opens the device
        ASSERT_EQ(audio.backend(), AudioSystem::Backend::Device);
        // The device's rate need not be the clip's 44100, so the measurements below use this one.
        rate = audio.outputRate();
        // The disk driver writes at about real speed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(350);
        // Each turn sleeps at least 10 ms, so at most 35 steps run. That is about 0.58 s of world
        // time, short of the 1 s clip, so the source must still be playing afterwards.
        while (std::chrono::steady_clock::now() < until) {
            world.Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(s->isPlaying());
        audio.Close();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u); // later tests pick their own driver

    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops a trailing partial float, and memcpy avoids reading the char buffer
    // through a float pointer.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    const size_t frames = out.size() / 2;
    // Skips the silence before the tone, judged on the left channel alone.
    size_t first = 0;
    while (first < frames && std::abs(out[first * 2]) < 1e-4f) ++first;
    // 0.15 s holds 66 periods of 440 Hz. One crossing more or less moves the result by about 3.3
    // Hz, so the tolerance of 8 allows for two.
    const size_t heard = size_t(0.15 * rate);
    // Stops here on a short file, since the measurements below index up to first + heard without a
    // check.
    ASSERT_GE(frames, first + heard) << "output holds " << frames << " frames at " << rate << " Hz";
    EXPECT_NEAR(testing::ZeroCrossingHz(out, first, first + heard, rate, 2), 440, 8);
    EXPECT_NEAR(testing::PeakIn(out, first, first + heard, 2), 0.5f, 0.02f);
    for (size_t f = first; f < first + heard; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
}

} // namespace
} // namespace strat
