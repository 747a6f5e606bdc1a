#pragma once
// The saved game: banked coins, consent, progress through missions, levels and regions, and
// what the character carried at the last checkpoint. Stored as JSON in the preference store.
#include "engine/core/Reflect.h"
#include "game/meta/LevelingData.h"

#include <string>
#include <vector>

namespace strat {

class World;

// Money earned within the current scene; banked when a level is finished. Kept per world.
struct TemporaryMoney {
    static float& TempMoney(); // of the running world
    static float& TempMoney(World& world);
};

class PlayerData {
public:
    // The designer's starting balance, carried by the game manager.
    struct InitPlayerData {
        float money = 100;
        int FreePoints = 0;
        std::vector<int> XP_For_Level;
        float BaseHP = 0;
        float BaseDPS = 0;
        float BaseSpeed = 0;
        float HP_Per_Level = 0;
        float DPS_Per_Level = 0;
        float Speed_Per_Level = 0;
        int lastRegion = 0;
        int lastCompletedLevel = 0;
        void Reflect(Reflector& r) {
            r("money", money)("FreePoints", FreePoints)("XP_For_Level", XP_For_Level)("BaseHP", BaseHP);
            r("BaseDPS", BaseDPS)("BaseSpeed", BaseSpeed)("HP_Per_Level", HP_Per_Level);
            r("DPS_Per_Level", DPS_Per_Level)("Speed_Per_Level", Speed_Per_Level)("lastRegion", lastRegion);
            r("lastCompletedLevel", lastCompletedLevel);
        }
    };

    float Coins = 0;
    float SoundVol = 1;
    int PrivacyAgreed = 0;
    int lastCompletedMission = -1;
    int lastCompletedLevel = -1;
    int lastCompletedRegion = -1;
    int currentRotation = 0;
    int CoinsInScene = 0;
    std::vector<int> SoldiersInBox;
    std::vector<int> SoldiersInBoxLevelStart;

    static constexpr const char* key = "playerdata";
    static constexpr const char* levelingkey = "levelingplayerdata";

    // Plain defaults; Init installs the leveling record that goes with a new record.
    PlayerData() = default;
    void Reflect(Reflector& r) {
        r("Coins", Coins)("SoundVol", SoundVol)("PrivacyAgreed", PrivacyAgreed);
        r("lastCompletedMission", lastCompletedMission)("lastCompletedLevel", lastCompletedLevel);
        r("lastCompletedRegion", lastCompletedRegion)("currentRotation", currentRotation);
        r("CoinsInScene", CoinsInScene)("SoldiersInBox", SoldiersInBox);
        r("SoldiersInBoxLevelStart", SoldiersInBoxLevelStart);
    }

    // The current record of the running world (or of the given one); loads without starting
    // data on first use. Each world has its own, saved in that world's preference store.
    static PlayerData* CurrentData();
    static PlayerData* CurrentData(World& world);
    // Reads both stored records and installs them as current. `initData` may be null. What
    // does not read is kept aside in the store and logged; what reads is kept.
    static void LoadData(const InitPlayerData* initData);
    static void LoadData(World& world, const InitPlayerData* initData);

    void SaveData();
    void Reset(const InitPlayerData* initData);
    void Init(const InitPlayerData* initData);

private:
    static void ApplyBalance(World& world, const InitPlayerData* initData);
    World& world() const;
    World* world_ = nullptr; // whose store the record is saved in; the running world when null
};

} // namespace strat
