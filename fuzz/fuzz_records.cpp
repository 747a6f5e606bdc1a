// Saved records from any text: reading never crashes or stops at a fault, and whatever was read
// saves and reads back to the same record without a fault.
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/meta/LevelingData.h"
#include "game/meta/PlayerData.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

using namespace strat;

namespace {
template <class T>
void RoundTrip(std::string_view text) {
    T read;
    std::vector<LoadError> faults;
    if (!FromJsonText(text, read, faults)) {
        if (faults.size() != 1) std::abort();
        return;
    }
    const Json once = ToJson(read);
    T again;
    if (!FromJson(once, again).empty()) std::abort();
    if (ToJson(again) != once) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    log::SetSink([](LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<PlayerData>(text);
    RoundTrip<LevelingData>(text);
    RoundTrip<PlayerData::InitPlayerData>(text);
    return 0;
}
