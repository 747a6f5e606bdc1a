// Coins on the shipped range (content/scenes/CharacterRange.json): the character walks through a
// row of them under the input axes and carries them on its back, the HUD's gold counter follows,
// and its death leaves every coin on the ground. Also the character's own coin list.
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/economy/Strat_ui_goldCounter.h"
#include "game/player/Strat_Player.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

// Seconds() turns durations into whole steps of this length, so 0.4 s is 24 frames and 1.2 s is
// 72.
constexpr float kDt = 1.0f / 60;

// Each test starts from a freshly loaded range. The tests set axes or call the stack directly,
// step the world, then compare three views of the same coins: the coin objects, the collector's
// list and the counter's text.
struct CoinRange : ::testing::Test {
    World world{test::ShippedContent()};
    Strat_Player* player = nullptr;
    Strat_ResCollector* stack = nullptr;
    UiText* counter = nullptr;
    std::vector<Strat_Res*> row, ring;

    CoinRange() {
        world.System<Screen>().SetSize(540, 960);
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from its function,
        // which a constructor does not allow.
        EXPECT_TRUE(world.LoadSceneNow("CharacterRange"));
        player = Strat_Player::Instance(world);
        stack = player->GetComponent<Strat_ResCollector>();
        counter = world.FindByPath("/Hud/GoldCounter/Value")->GetComponent<UiText>();
        for (SceneObject* d : world.FindByPath("/Targets")->children()) d->SetActive(false);
        // Sorted while the coins still hang under /Coins, since a picked coin moves to the stack's
        // parent. Positive z goes to the row, zero or negative to the ring.
        for (SceneObject* c : world.FindByPath("/Coins")->children())
            (c->position().z > 0 ? row : ring).push_back(c->GetComponent<Strat_Res>());
    }
    void Seconds(float s) {
        // Rounded, not truncated: a quotient such as 0.1 / kDt may land just below 6 and would
        // lose a frame.
        for (int i = 0, n = int(std::lround(s / kDt)); i < n; ++i) world.Step(kDt);
    }
    // The values hold across steps until the next call, so a walk ends only with Axes(0, 0).
    void Axes(float vertical, float horizontal) {
        world.input().SetDeviceAxis("Vertical", vertical);
        world.input().SetDeviceAxis("Horizontal", horizontal);
    }
};

TEST_F(CoinRange, WalkingThroughARowOfCoinsStacksThemOnTheBackAndTheCounterFollows) {
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(row.size(), 6u);
    Seconds(0.1f);
    EXPECT_EQ(counter->Text, "0");

    Axes(1, 0); // up to the row, then along it
    Seconds(0.4f);
    // Length is about 1 (0.53² + 0.85² ≈ 1.003), so this is as full a push as before, turned
    // roughly 58 degrees to the right.
    Axes(0.53f, 0.85f);
    Seconds(1.2f);
    Axes(0, 0);
    // Standing still gives coins already on their way time to arrive before the count.
    Seconds(1);
    EXPECT_EQ(stack->ResCount(Strat_ResEnum::gold), 6);
    for (Strat_Res* c : row) {
        EXPECT_TRUE(c->picked);
        EXPECT_EQ(c->object().parent(), stack->ResourcesPar.get());
    }
    for (Strat_Res* c : ring) EXPECT_FALSE(c->picked) << "the ring was not on the way";
    EXPECT_EQ(counter->Text, "6");
    // The stack rides on the back: behind the character, above its hips.
    const Vec3 top = stack->MyRes.back()->object().position();
    // Taken in the character's own space, so the checks hold whichever way the walk left it
    // facing.
    const Vec3 local = player->object().InverseTransformPoint(top);
    EXPECT_LT(local.z, -0.3f);
    EXPECT_GT(local.y, 0.5f);

    // Its death leaves every coin on the ground, free; the counter reads 0.
    Strat_DamageInstance kill;
    kill.Damage = 1e6f;
    player->MyHealthController->DealDamage(kill);
    Seconds(0.5f);
    EXPECT_EQ(stack->ResCount(Strat_ResEnum::gold), 0);
    EXPECT_EQ(counter->Text, "0");
    for (Strat_Res* c : row) {
        EXPECT_FALSE(c->picked);
        EXPECT_EQ(c->object().parent(), nullptr);
        // Height is left out. The bound is the corner of a square reaching 1 unit each way in x
        // and z: sqrt(1 + 1), plus a little for rounding.
        EXPECT_LE(glm::distance(Vec2(c->object().position().x, c->object().position().z),
                                Vec2(player->object().position().x, player->object().position().z)),
                  std::sqrt(2.0f) + 1e-4f);
    }
}

TEST_F(CoinRange, TheCounterWaitsAFrameForTheCharactersStackAndCountsOnlyGold) {
    auto* gc = world.FindByPath("/Hud/GoldCounter")->GetComponent<Strat_ui_goldCounter>();
    gc->RC = nullptr;
    // Blanked so that an untouched text can be told from a written "0".
    counter->Text = "";
    world.Step(kDt);
    EXPECT_EQ(gc->RC.get(), stack);
    EXPECT_EQ(counter->Text, "") << "nothing written in the frame it found the stack";
    for (int i = 0; i < 3; ++i) stack->InsertRes(row[size_t(i)]);
    // Retyped before it is inserted: the stack then holds four items, of which three are gold.
    row[3]->ResType = Strat_ResEnum::xp;
    stack->InsertRes(row[3]);
    world.Step(kDt);
    EXPECT_EQ(counter->Text, "3");

    // The debug button makes coins only while the level's debug flag is set.
    gc->DebugGiveGold();
    world.Step(kDt);
    const size_t before = world.objectCount();
    bool debug = false;
    // Captures the flag by reference, so setting debug later changes the answer without installing
    // a new function.
    Strat_ui_goldCounter::LevelDebug(world) = [&debug] { return debug; };
    gc->DebugGiveGold();
    world.Step(kDt);
    EXPECT_EQ(world.objectCount(), before);
    debug = true;
    gc->DebugGiveGold();
    // Time for the new coins to reach the stack: 3 gold + 2 = 5, with the xp item still uncounted.
    Seconds(1.5f);
    EXPECT_EQ(stack->ResCount(Strat_ResEnum::gold), 5) << "two coins at the feet, drawn in";
}

TEST_F(CoinRange, TheCharactersCoinListLaysCoinsOutByTheirDelta) {
    player->CoinsPar = stack->ResourcesPar;
    player->CoinsDelta = {0, 0.1f, 0};
    for (int i = 0; i < 3; ++i) player->InsertCoint(&ring[size_t(i)]->object());
    ASSERT_EQ(player->CoinsObjects.size(), 3u);
    EXPECT_EQ(ring[2]->object().parent(), player->CoinsPar.get());
    // Offset is index times delta: the third coin has index 2, so 2 x 0.1 = 0.2.
    EXPECT_NEAR(ring[2]->object().localPosition().y, 0.2f, 1e-6f);
    player->CoinsDelta = {0, 0.3f, 0};
    // Lays out the coins already listed with the new delta: 2 x 0.3 = 0.6.
    player->UpdateCoinStack();
    EXPECT_NEAR(ring[2]->object().localPosition().y, 0.6f, 1e-6f);
    // Last in, first out: the newest coin leaves the list and is unparented.
    EXPECT_EQ(player->EjectCoin(), &ring[2]->object());
    EXPECT_EQ(ring[2]->object().parent(), nullptr);
    EXPECT_EQ(player->CoinsObjects.size(), 2u);
    // These two empty the list, so the next call has nothing to give and returns null.
    player->EjectCoin();
    player->EjectCoin();
    EXPECT_EQ(player->EjectCoin(), nullptr);
}

} // namespace
} // namespace strat
