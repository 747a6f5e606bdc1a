#include "game/meta/PlayerData.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/meta/MetaServices.h"

#include <nlohmann/json.hpp>

namespace strat {

namespace {

// The reflected members of a record, in declaration order.
struct Collect : Reflector {
    struct Member {
        const char* name;
        void* ptr;
        const FieldOps* ops;
        bool limited;
        FieldLimits limits;
    };
    std::vector<Member> members;
    void Field(const char* name, void* ptr, const FieldOps& ops) override {
        members.push_back({name, ptr, &ops, false, {0, 0}});
    }
    void LimitedField(const char* name, void* ptr, const FieldOps& ops, const FieldLimits& limits) override {
        members.push_back({name, ptr, &ops, true, limits});
    }
};
template <class T>
std::vector<Collect::Member> MembersOf(T& record) {
    Collect c;
    record.Reflect(c);
    return std::move(c.members);
}

// Keeps a stored value the game could not use under a new key: "<key>.unreadable", then
// ".unreadable.1", ... so that an earlier copy is never overwritten.
std::string KeepAside(PreferenceStore& store, const char* key) {
    std::string aside = std::string(key) + ".unreadable";
    for (int n = 1; store.HasKey(aside); ++n) aside = std::string(key) + ".unreadable." + std::to_string(n);
    const std::string probe = store.GetString(key, "a");
    if (probe == "a" && store.GetString(key, "b") == "b")
        store.SetInt(aside, store.GetInt(key)); // stored as a number, kept as one
    else
        store.SetString(aside, probe);
    return aside;
}

// Stored members are numbers or flat lists; anything nested deeper is refused before it is read,
// checked without recursion (a deep value would overflow the stack of a recursive reader).
// Parsing leaves out what lies deeper still: an ordered object copies its earlier members when
// it grows, and copying a deep value recurses.
constexpr int kMaxMemberDepth = 16;
bool KeepShallow(int depth, Json::parse_event_t, Json&) { return depth <= kMaxMemberDepth + 1; }
bool DeeperThan(const Json& value, int limit) {
    std::vector<std::pair<const Json*, int>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [v, depth] = open.back();
        open.pop_back();
        if (depth > limit) return true;
        if (v->is_structured())
            for (const Json& child : *v) open.push_back({&child, depth + 1});
    }
    return false;
}

enum class Stored { Absent, Read, Unreadable };

// Reads a stored record member by member over the defaults already in `out`. Members the
// record does not know are ignored. A member that does not read keeps its default; the rest of
// the record is kept. Whenever anything is dropped, the stored value is first kept aside.
template <class T>
Stored ReadStored(PreferenceStore& store, const char* key, T& out) {
    if (!store.HasKey(key)) return Stored::Absent;
    if (store.GetString(key, "a") == "a" && store.GetString(key, "b") == "b") {
        const std::string aside = KeepAside(store, key);
        log::Error("saved \"{}\" holds the number {}, not a record; kept as \"{}\", starting a new record",
                   key, store.GetInt(key), aside);
        return Stored::Unreadable;
    }
    const std::string text = store.GetString(key, "");
    if (text.empty()) return Stored::Absent;
    Json j;
    std::string problem;
    try {
        j = Json::parse(text, KeepShallow);
        if (!j.is_object()) problem = "not a JSON object";
    } catch (const Json::exception& e) { problem = e.what(); }
    if (!problem.empty()) {
        const std::string aside = KeepAside(store, key);
        log::Error("saved \"{}\" is unreadable ({}); kept as \"{}\", starting a new record", key, problem,
                   aside);
        return Stored::Unreadable;
    }
    // Each member is read into a scratch record first, so a bad one never leaves half a value.
    std::vector<LoadError> dropped;
    std::vector<Collect::Member> members = MembersOf(out);
    for (const Collect::Member& m : members) {
        auto it = j.find(m.name);
        if (it == j.end()) continue;
        T scratch;
        std::vector<Collect::Member> into = MembersOf(scratch);
        const Collect::Member* slot = nullptr;
        for (const Collect::Member& s : into)
            if (std::string_view(s.name) == m.name) slot = &s;
        std::vector<LoadError> errors;
        ReadContext c;
        c.errors = &errors;
        c.file = std::string("saved \"") + key + "\"";
        c.PushField(m.name);
        if (slot->limited) c.limits = &slot->limits;
        if (DeeperThan(*it, kMaxMemberDepth))
            c.Error("nested deeper than " + std::to_string(kMaxMemberDepth) + " levels");
        else
            slot->ops->read(c, *it, slot->ptr);
        if (errors.empty())
            m.ops->copy(m.ptr, slot->ptr);
        else
            dropped.push_back(errors.front());
    }
    if (!dropped.empty()) {
        const std::string aside = KeepAside(store, key);
        for (const LoadError& e : dropped)
            log::Error("{}; the member keeps its default, the stored text is kept as \"{}\"", e.Format(),
                       aside);
    }
    return Stored::Read;
}

// Copies the stored members of a leveling record (its events stay with the new one).
void CopyStored(LevelingData& from, LevelingData& to) {
    std::vector<Collect::Member> a = MembersOf(from);
    std::vector<Collect::Member> b = MembersOf(to);
    for (size_t i = 0; i < a.size(); ++i) a[i].ops->copy(b[i].ptr, a[i].ptr);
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

float& TemporaryMoney::TempMoney() { return MetaServices::Current().tempMoney; }
float& TemporaryMoney::TempMoney(World& world) { return MetaServices::Of(world).tempMoney; }

World& PlayerData::world() const {
    if (world_) return *world_;
    MetaServices::Current(); // aborts with a clear line when no world runs
    return *World::Current();
}

PlayerData* PlayerData::CurrentData() { return CurrentData(MetaServices::Current().world()); }

PlayerData* PlayerData::CurrentData(World& w) {
    MetaServices& s = MetaServices::Of(w);
    if (!s.currData) LoadData(w, nullptr);
    return s.currData.get();
}

void PlayerData::LoadData(const InitPlayerData* initData) {
    LoadData(MetaServices::Current().world(), initData);
}

void PlayerData::LoadData(World& w, const InitPlayerData* initData) {
    MetaServices& s = MetaServices::Of(w);
    PreferenceStore& store = w.prefs();
    auto record = std::make_unique<PlayerData>();
    record->world_ = &w;
    const Stored player = ReadStored(store, key, *record);
    LevelingData storedLeveling;
    const Stored leveling = ReadStored(store, levelingkey, storedLeveling);
    if (player == Stored::Read) {
        s.currData = std::move(record);
        auto fresh = std::make_shared<LevelingData>();
        if (leveling == Stored::Read) CopyStored(storedLeveling, *fresh);
        s.leveling = fresh;
        ApplyBalance(w, initData);
        s.levelingReplaced();
        return;
    }
    // No usable player record: a new one from the starting data. A leveling record that reads
    // is the player's progress too and is kept.
    s.currData = std::move(record);
    s.currData->Init(initData);
    if (leveling == Stored::Read) {
        CopyStored(storedLeveling, *s.leveling);
        ApplyBalance(w, initData);
        s.levelingReplaced();
    }
    s.currData->SaveData();
}

void PlayerData::ApplyBalance(World& w, const InitPlayerData* initData) {
    if (!initData) return;
    CopyBalance(*initData, *MetaServices::Of(w).leveling);
}

void PlayerData::SaveData() {
    World& w = world();
    PreferenceStore& store = w.prefs();
    store.SetString(key, ToJson(*this).dump());
    store.SetString(levelingkey, ToJson(*MetaServices::Of(w).leveling).dump());
    store.Save();
}

void PlayerData::Reset(const InitPlayerData* initData) {
    PreferenceStore& store = world().prefs();
    store.DeleteKey(key);
    store.DeleteKey(levelingkey);
    store.Save();
    Init(initData);
    SaveData();
}

void PlayerData::Init(const InitPlayerData* initData) {
    MetaServices& s = MetaServices::Of(world());
    s.leveling = std::make_shared<LevelingData>();
    if (initData) {
        Coins = initData->money;
        s.leveling->PointsFree = initData->FreePoints;
        CopyBalance(*initData, *s.leveling);
        lastCompletedLevel = initData->lastCompletedLevel;
        lastCompletedRegion = initData->lastRegion;
    }
    s.levelingReplaced();
}

} // namespace strat
