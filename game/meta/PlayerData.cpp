#include "game/meta/PlayerData.h"

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

namespace strat {

namespace {
PreferenceStore* g_store = nullptr;

// Reads a stored record. An unreadable string (not JSON, not an object, or a member of the wrong
// type) is kept under "<key>.unreadable" so the player's data is never lost silently.
template <class T>
bool ReadStored(PreferenceStore& store, const char* key, T& out) {
    const std::string text = store.GetString(key, "");
    if (text.empty()) return false;
    std::string problem;
    try {
        const Json j = Json::parse(text);
        if (!j.is_object()) {
            problem = "not a JSON object";
        } else {
            T record;
            std::vector<LoadError> errors = FromJson(j, record);
            // Members the record does not know are ignored; anything else makes it unreadable.
            std::erase_if(errors, [](const LoadError& e) { return e.message == "unknown field"; });
            if (errors.empty()) {
                out = std::move(record);
                return true;
            }
            problem = errors.front().field + ": " + errors.front().message;
        }
    } catch (const Json::exception& e) { problem = e.what(); }
    std::string aside = std::string(key) + ".unreadable";
    for (int n = 1; store.HasKey(aside); ++n) aside = std::string(key) + ".unreadable." + std::to_string(n);
    store.SetString(aside, text);
    log::Error("saved \"{}\" is unreadable ({}); kept as \"{}\", starting a new record", key, problem, aside);
    return false;
}

// Copies the stored members of a leveling record (its events stay with the new one).
void CopyStored(const LevelingData& from, LevelingData& to) {
    struct Collect : Reflector {
        std::vector<std::pair<void*, const FieldOps*>> f;
        void Field(const char*, void* p, const FieldOps& ops) override { f.push_back({p, &ops}); }
    } a, b;
    const_cast<LevelingData&>(from).Reflect(a);
    to.Reflect(b);
    for (size_t i = 0; i < a.f.size(); ++i) a.f[i].second->copy(b.f[i].first, a.f[i].first);
}
// The balance of the running build: the experience table and the six stat values.
void CopyBalance(const PlayerData::InitPlayerData& from, LevelingData& to) {
    to.XP_For_Level = from.XP_For_Level;
    to.BaseHP = from.BaseHP;
    to.BaseDPS = from.BaseDPS;
    to.BaseSpeed = from.BaseSpeed;
    to.HP_Per_Level = from.HP_Per_Level;
    to.DPS_Per_Level = from.DPS_Per_Level;
    to.Speed_Per_Level = from.Speed_Per_Level;
}
} // namespace

void PlayerData::BindStore(PreferenceStore* store) { g_store = store; }

PreferenceStore& PlayerData::Store() {
    if (g_store) return *g_store;
    static PreferenceStore memoryOnly{std::filesystem::path()};
    return memoryOnly;
}

void PlayerData::Unload() { currData.reset(); }

PlayerData::PlayerData() { Init(nullptr); }

PlayerData* PlayerData::CurrentData() {
    if (!currData) LoadData(nullptr);
    return currData.get();
}

void PlayerData::LoadData(const InitPlayerData* initData) {
    PreferenceStore& store = Store();
    auto record = std::make_unique<PlayerData>();
    if (ReadStored(store, key, *record)) {
        currData = std::move(record);
        auto leveling = std::make_shared<LevelingData>();
        LevelingData stored;
        if (ReadStored(store, levelingkey, stored)) CopyStored(stored, *leveling);
        LevelingData::CurrentLevelingData = leveling;
        ApplyBalance(initData);
        return;
    }
    currData = std::make_unique<PlayerData>();
    currData->Init(initData);
    currData->SaveData();
}

void PlayerData::ApplyBalance(const InitPlayerData* initData) {
    if (!initData) return;
    CopyBalance(*initData, *LevelingData::CurrentLevelingData);
}

void PlayerData::SaveData() {
    PreferenceStore& store = Store();
    store.SetString(key, ToJson(*this).dump());
    store.SetString(levelingkey, ToJson(*LevelingData::CurrentLevelingData).dump());
    store.Save();
}

void PlayerData::Reset(const InitPlayerData* initData) {
    PreferenceStore& store = Store();
    store.DeleteKey(key);
    store.DeleteKey(levelingkey);
    store.Save();
    Init(initData);
    SaveData();
}

void PlayerData::Init(const InitPlayerData* initData) {
    LevelingData::CurrentLevelingData = std::make_shared<LevelingData>();
    if (!initData) return;
    Coins = initData->money;
    LevelingData::CurrentLevelingData->PointsFree = initData->FreePoints;
    CopyBalance(*initData, *LevelingData::CurrentLevelingData);
    lastCompletedLevel = initData->lastCompletedLevel;
    lastCompletedRegion = initData->lastRegion;
}

} // namespace strat
