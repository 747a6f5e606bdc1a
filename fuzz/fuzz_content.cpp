// Scene, template, layer and sound files: whatever the bytes, loading never crashes, every fault
// names its file, and every clip the sound reader accepts renders to finite samples.
#include "engine/audio/Synth.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "fuzz/FuzzDir.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

using namespace strat;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    log::SetSink([](LogLevel, std::string_view) {});
    setenv("STRAT_AUDIO", "silent", 1); // opening a sound device per input would dominate
    // The shipped templates, so that seeds naming them build whole trees.
    const fs::path content = fuzz::ScratchDir() / "content";
    fs::create_directories(content / "scenes");
    fs::copy(fs::path(STRAT_SOURCE_DIR_FUZZ) / "content" / "templates", content / "templates",
             fs::copy_options::recursive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path content = fuzz::ScratchDir() / "content";
    // The same bytes as a scene, a template and the layer names.
    fuzz::WriteBytes(content / "scenes" / "Fuzz.json", data, size);
    fuzz::WriteBytes(content / "templates" / "Fuzz.json", data, size);
    fuzz::WriteBytes(content / "layers.json", data, size);
    {
        World world{WorldConfig{}};
        Content loader(world, content);
        for (const LoadError& e : loader.CheckAll())
            if (e.file.empty() || e.message.empty()) std::abort();
    }

    // And as the sound file.
    Json j;
    std::string why;
    if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), j, why, kContentJsonDepth))
        return 0;
    std::vector<LoadError> errors;
    SoundBank bank = ReadSoundBank(j, "sounds.json", errors);
    for (const ClipRecipe& r : bank.clips) {
        AudioClip clip = Synthesize(r, bank.sampleRate);
        for (float s : clip.samples)
            if (!std::isfinite(s) || std::abs(s) > 1.0001f) std::abort();
    }
    return 0;
}
