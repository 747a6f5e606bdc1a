// Saved records from any text: reading never crashes or stops at a fault, and whatever was read
// saves and reads back to the same record without a fault.
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/meta/LevelingData.h"
#include "game/meta/PlayerData.h"

#include <cstdlib>
#include <string_view>

using namespace strat;

namespace {
template <class T>
void RoundTrip(const Json& j) {
    T read;
    FromJson(j, read);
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
    Json j;
    std::string why;
    if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), j, why, kSaveJsonDepth))
        return 0;
    RoundTrip<PlayerData>(j);
    RoundTrip<LevelingData>(j);
    RoundTrip<PlayerData::InitPlayerData>(j);
    return 0;
}
