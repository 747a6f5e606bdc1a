// The preference store on any file: a readable one saves and loads back to the same bytes; an
// unreadable one is kept aside byte for byte, exactly once, and the store starts empty.
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "fuzz/FuzzDir.h"

#include <cstdlib>
#include <string_view>

using namespace strat;
namespace fs = std::filesystem;

namespace {
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "prefs.json.lock") v.push_back(e.path());
    return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    log::SetSink([](LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = fuzz::ScratchDir() / "save";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    fuzz::WriteBytes(file, data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string saved;
    {
        PreferenceStore s(file);
        s.SetLogSink([](const std::string&) {});
        if (!s.Load()) {
            const auto files = FilesIn(dir);
            if (files.size() != 1 || fs::exists(file)) std::abort();
            if (fuzz::ReadBytes(files[0]) != input) std::abort();
            if (files[0].filename().string().rfind("prefs.json.unreadable-", 0) != 0) std::abort();
            // Loading again finds no file, and keeps nothing else aside.
            if (!s.Load() || FilesIn(dir).size() != 1) std::abort();
            return 0;
        }
        if (!s.Save()) std::abort();
        saved = fuzz::ReadBytes(file);
    }
    PreferenceStore t(file);
    t.SetLogSink([](const std::string&) {});
    if (!t.Load() || !t.Save()) std::abort();
    if (fuzz::ReadBytes(file) != saved) std::abort();
    return 0;
}
