// The character's gun on the range (content/scenes/CharacterRange.json): pooled shots at the
// chosen dummy until it falls, experience from the kill, aiming without shooting, holding a
// pickable, and the damage retuned when a leveling point is spent.
#include "engine/anim/Animator.h"
#include "game/combat/Strat_BaseWeapon.h"
#include "game/combat/Strat_HealthController.h"
#include "game/meta/LevelingData.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

using HC = Strat_HealthController;
constexpr float kDt = 1.0f / 60.0f;

struct ShootingTest : ::testing::Test {
    World world{test::ShippedContent()};
    Strat_Player* player = nullptr;
    Strat_BaseWeapon* gun = nullptr;
    std::vector<HC*> dummies;

    ShootingTest() {
        EXPECT_TRUE(world.LoadSceneNow("CharacterRange"));
        player = Strat_Player::Instance(world);
        EXPECT_NE(player, nullptr);
        gun = player->PlayerWeapon.get();
        EXPECT_NE(gun, nullptr);
        for (SceneObject* d : world.FindByPath("/Targets")->children())
            dummies.push_back(d->GetComponent<HC>());
        Frames(1);
    }
    void SetUp() override { ASSERT_TRUE(player && gun); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }
    float TotalHealth() const {
        float sum = 0;
        for (HC* d : dummies) sum += d->CurrentHealth;
        return sum;
    }
};

TEST_F(ShootingTest, TheGunShootsTheChosenDummyDownAndTheKillGivesExperience) {
    // The gun is wired to the torso and the muzzle at start.
    EXPECT_EQ(gun->Anmtr.get(), player->TorsoAnimator.get());
    EXPECT_EQ(gun->MuzzlePar.get(), player->Muzzle.get());
    LevelingData& record = LevelingData::CurrentLevelingData(world);
    const int xp = record.XP;
    HC* first = dummies[3]; // the nearest in the cone from the start
    Seconds(0.2f);
    ASSERT_EQ(player->CurrentTarget.get(), first);
    EXPECT_EQ(gun->Target.get(), first);
    Seconds(4);
    EXPECT_FALSE(first->Alive) << "30 health at 6 a shot, 3.3 shots a second";
    int dead = 0;
    for (HC* d : dummies) dead += !d->Alive;
    EXPECT_EQ(record.XP, xp + dead) << "one for each kill";
    // It moved on to the next one at once.
    EXPECT_NE(player->CurrentTarget.get(), first);
    EXPECT_TRUE(player->CurrentTarget.get() == nullptr || player->CurrentTarget->Alive);
}

TEST_F(ShootingTest, WithoutAutoshootTheTorsoAimsButNothingIsFired) {
    player->Autoshoot = false;
    const float health = TotalHealth();
    Seconds(2);
    EXPECT_EQ(player->CurrentTarget.get(), dummies[3]);
    EXPECT_GT(std::abs(player->TorsoAnimator->object().localEulerAngles().y), 10.0f);
    EXPECT_EQ(TotalHealth(), health);
    // Whoever calls TryShoot fires it (the boss-fight button).
    for (int i = 0; i < 120; ++i) {
        gun->TryShoot();
        world.Step(kDt);
    }
    EXPECT_LT(dummies[3]->CurrentHealth, dummies[3]->MaxHealth);
}

TEST_F(ShootingTest, HoldingAPickableKeepsTheGunQuiet) {
    player->CurrentPicked = world.CreateObject("Held")->AddComponent<Strat_Pickable>();
    const float health = TotalHealth();
    Seconds(2);
    EXPECT_EQ(TotalHealth(), health);
    EXPECT_TRUE(gun->TSH.empty());
}

TEST_F(ShootingTest, ASpentPointRetunesTheDamageToTargetDpsUntilTheCharacterDies) {
    LevelingData& record = LevelingData::CurrentLevelingData(world);
    record.PointsFree = 2;
    // One shot every 0.3 s: 20 a second is 6 a shot.
    player->TargetDPS = 30;
    record.LevelDPS();
    EXPECT_NEAR(gun->Damage, 9, 1e-4f);
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    player->MyHealthController->DealDamage(kill);
    player->TargetDPS = 60;
    record.LevelDPS();
    EXPECT_NEAR(gun->Damage, 9, 1e-4f) << "the dead character no longer listens";
}

} // namespace
} // namespace strat
