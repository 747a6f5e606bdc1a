// The character on the shipped range scene (content/scenes/CharacterRange.json): moves driven
// through the input axes, facing, animator parameters, footsteps, target choice, death into the
// fail sequence, experience from kills and the experience widget.
#include "game/player/Strat_Player.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/meta/LevelingData.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PlrCharAvatar.h"

#include "helpers/ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

using HC = Strat_HealthController;
constexpr float kDt = 1.0f / 60.0f;

struct RangeTest : ::testing::Test {
    World world{test::ShippedContent()};
    Strat_Player* player = nullptr;
    std::vector<HC*> dummies;

    RangeTest() {
        world.System<Screen>().SetSize(540, 960);
        EXPECT_TRUE(world.LoadSceneNow("CharacterRange"));
        player = Strat_Player::Instance(world);
        EXPECT_NE(player, nullptr);
        for (SceneObject* d : world.FindByPath("/Targets")->children())
            dummies.push_back(d->GetComponent<HC>());
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    void Seconds(float s) { Frames(int(std::lround(s / kDt))); }
    void Axes(float vertical, float horizontal) {
        world.input().SetDeviceAxis("Vertical", vertical);
        world.input().SetDeviceAxis("Horizontal", horizontal);
    }
    // Dummies out of the way, so that moves and aims are not disturbed.
    void ClearTargets() {
        for (HC* d : dummies) d->object().SetActive(false);
    }
    SceneObject& self() { return player->object(); }
    Animator& legs() { return *player->LegsAnimator; }
    Animator& torso() { return *player->TorsoAnimator; }
    float Yaw() { return self().eulerAngles().y; }
};

TEST_F(RangeTest, AxesMoveTheCharacterOnTheMeshRelativeToTheCamera) {
    ClearTargets();
    struct Case {
        const char* name;
        float v, h;
        Vec3 direction; // of the walk, in the world
        float length;   // of the move vector
    };
    const float d = std::sqrt(0.5f);
    // The range camera looks along +Z, tilted down: its flattened forward is +Z, its right +X.
    for (const Case& c :
         {Case{"a third forward", 0.3f, 0, {0, 0, 1}, 0.3f}, Case{"key right", 0, 1, {1, 0, 0}, 1},
          Case{"diagonal is normalised", 1, 1, {d, 0, d}, 1},
          Case{"half back", -0.5f, 0, {0, 0, -1}, 0.5f}}) {
        SCOPED_TRACE(c.name);
        player->NMA->Warp({0, 0, 0});
        Axes(c.v, c.h);
        Frames(1);
        const Vec3 start = self().position();
        Seconds(1);
        const Vec3 walked = self().position() - start;
        EXPECT_NEAR(glm::length(walked), c.length * player->MoveSpeed, 0.05f);
        EXPECT_NEAR(glm::distance(glm::normalize(walked), c.direction), 0, 1e-3f);
        EXPECT_NEAR(walked.y, 0, 1e-3f) << "stays on the ground";
        EXPECT_NEAR(glm::distance(player->LastMoveVector, c.direction * c.length), 0, 1e-4f);
        // Faces the move; the torso's parameters read straight ahead.
        EXPECT_NEAR(glm::distance(self().forward(), c.direction), 0, 1e-4f);
        EXPECT_NEAR(legs().GetFloat("Move"), c.length, 1e-5f);
        EXPECT_NEAR(torso().GetFloat("Move"), c.length, 1e-5f);
        EXPECT_NEAR(torso().GetFloat("Forward"), 1, 1e-5f);
        EXPECT_NEAR(torso().GetFloat("Right"), 0, 1e-5f);
    }
    // Letting go stops at once and zeroes the parameters; the facing stays.
    const Vec3 forward = self().forward();
    Axes(0, 0);
    Frames(1);
    const Vec3 at = self().position();
    Frames(10);
    EXPECT_EQ(self().position(), at);
    EXPECT_EQ(player->LastMoveVector, Vec3(0));
    EXPECT_EQ(legs().GetFloat("Move"), 0);
    EXPECT_EQ(torso().GetFloat("Forward"), 0);
    EXPECT_NEAR(glm::distance(self().forward(), forward), 0, 1e-5f);
}

TEST_F(RangeTest, TheJoystickPushedRightWalksTheCharacterRightAtItsSpeed) {
    ClearTargets();
    SceneObject* base = world.FindByPath("/Hud/Joystick/Base");
    ASSERT_NE(base, nullptr);
    Vec3 corners[4];
    base->GetComponent<UiRect>()->GetWorldCorners(corners);
    const Vec2 rest = Vec2(base->position());
    const float radius = (corners[1].x - corners[0].x) / 2; // pixels of full travel
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest, true);
    Frames(1);
    ui.InjectPointer(1, rest + Vec2(radius * 1.5f, 0), true); // past the rim: still a full push
    Frames(1);
    EXPECT_NEAR(world.input().GetAxis("Horizontal"), 1, 1e-4f);
    const Vec3 start = self().position();
    Seconds(1.5f);
    const Vec3 walked = self().position() - start;
    EXPECT_NEAR(walked.x, 1.5f * player->MoveSpeed, 0.1f);
    EXPECT_NEAR(walked.z, 0, 0.01f);
    EXPECT_NEAR(glm::distance(self().forward(), Vec3(1, 0, 0)), 0, 1e-4f);
    // Let go: the character stops where it is.
    ui.InjectPointer(1, rest + Vec2(radius * 1.5f, 0), false);
    Frames(2);
    const Vec3 stopped = self().position();
    Frames(20);
    EXPECT_EQ(self().position(), stopped);
    EXPECT_EQ(legs().GetFloat("Move"), 0);
}

TEST_F(RangeTest, TheMeshEdgeStopsTheWalk) {
    ClearTargets();
    Axes(0, 1);
    Seconds(6); // 30 units to the right on a field 40 wide
    EXPECT_LT(self().position().x, 20.01f);
    EXPECT_GT(self().position().x, 19.0f);
}

TEST_F(RangeTest, ACameraLookingStraightDownDoesNotSnapTheFacing) {
    ClearTargets();
    world.FindByPath("/LevelCamera")->GetComponent<CameraRig>()->SetEnabled(false);
    SceneObject* cam = world.FindByPath("/Main Camera");
    cam->SetPositionAndRotation({0, 20, 0}, math::Euler(90, 0, 0));
    self().SetRotation(math::Euler(0, 40, 0));
    Frames(1);
    Axes(1, 0); // forward flattens to nothing: no move at all
    Frames(30);
    EXPECT_NEAR(Yaw(), 40, 1e-3f);
    EXPECT_NEAR(glm::length(self().position()), 0, 0.01f); // the mesh lies a hair above the ground
    EXPECT_FALSE(std::isnan(self().forward().x));
    // The camera's right still works.
    Axes(1, 1);
    Frames(30);
    EXPECT_GT(self().position().x, 1.0f);
    EXPECT_NEAR(Yaw(), 90, 1e-3f);
}

TEST_F(RangeTest, FootstepsLoopWhileAnyAxisIsPushedAndFollowTheSoundSetting) {
    ClearTargets();
    ASSERT_TRUE(player->walkSound && player->walkSound->AS);
    AudioSource& steps = *player->walkSound->AS;
    EXPECT_TRUE(steps.Loop);
    EXPECT_EQ(steps.Volume, 0);
    Axes(0.001f, 0);
    Frames(1);
    EXPECT_EQ(steps.Volume, 1);
    Axes(0, 0);
    Frames(1);
    EXPECT_EQ(steps.Volume, 0);
    // With the game muted the steps stay silent.
    SoundsManager::Instance()->SoundVol = 0;
    Axes(0, -1);
    Frames(1);
    EXPECT_EQ(steps.Volume, 0);
}

struct TargetChoice : RangeTest {
    // Dummies placed around the character, which faces +Z from the origin.
    TargetList Place(std::initializer_list<Vec3> at) {
        TargetList list;
        size_t i = 0;
        for (Vec3 p : at) {
            dummies[i]->object().SetPosition(p);
            list.emplace_back(dummies[i++]);
        }
        return list;
    }
};

TEST_F(TargetChoice, NereastTargetTakesTheNearestLivingActiveOneInsideTheCone) {
    ClearTargets();
    for (HC* d : dummies) d->object().SetActive(true);
    const float edge = 90;
    // On the cone's edge: exactly 90 degrees off forward is still in.
    auto list = Place({{4, 0, 0}, {0, 0, 6}});
    EXPECT_EQ(player->NereastTarget(list, edge), dummies[0]);
    EXPECT_EQ(player->NereastTarget(list, 89.9f), dummies[1]);
    // Behind: never, however near.
    list = Place({{0, 0, -1}, {0.5f, 0, -3}});
    EXPECT_EQ(player->NereastTarget(list, edge), nullptr);
    // Equal distances: the earlier entry stays.
    list = Place({{-3, 0, 4}, {3, 0, 4}, {0, 0, 5}});
    EXPECT_EQ(player->NereastTarget(list, edge), dummies[0]);
    std::swap(list[0], list[1]);
    EXPECT_EQ(player->NereastTarget(list, edge), dummies[1]);
    // Standing on the character: angle 0, taken.
    list = Place({{0, 0, 9}, {0, 0, 0}});
    EXPECT_EQ(player->NereastTarget(list, edge), dummies[1]);
    // Dead (object still there), inactive (a carried unit), destroyed and empty entries are skipped.
    list = Place({{0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 7}});
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    dummies[0]->DealDamage(kill);
    dummies[1]->object().SetActive(false);
    world.Destroy(&dummies[2]->object());
    list.insert(list.begin(), Ref<HC>());
    EXPECT_EQ(player->NereastTarget(list, edge), dummies[3]);
    Frames(1); // the destroyed one is gone now
    EXPECT_EQ(player->NereastTarget(list, edge), dummies[3]);
}

TEST_F(RangeTest, TheAimStaysOnItsTargetForASecondAndMovesOnAtOnceWhenItDiesOrGoes) {
    // From the origin facing +Z the nearest dummy in the detection box is Dummy3 at (6, 0, 2.5).
    Frames(2);
    ASSERT_EQ(player->CurrentTarget.get(), dummies[3]);
    EXPECT_TRUE(torso().GetBool("shootready"));
    const float yaw = glm::degrees(std::atan2(6.0f, 2.5f));
    EXPECT_NEAR(torso().object().localEulerAngles().y, yaw, 0.01f) << "the torso turns, the legs do not";
    EXPECT_NEAR(Yaw(), 0, 1e-4f);

    // A nearer one walks in: the choice holds until its second is up.
    dummies[0]->object().SetPosition({-1, 0, 2});
    Frames(30);
    EXPECT_EQ(player->CurrentTarget.get(), dummies[3]);
    Frames(31);
    EXPECT_EQ(player->CurrentTarget.get(), dummies[0]);

    // Killed: its corpse stays, but the aim moves on in the next frame.
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    dummies[0]->DealDamage(kill);
    ASSERT_NE(dummies[0]->object().activeInTree(), false);
    Frames(1);
    EXPECT_EQ(player->CurrentTarget.get(), dummies[3]);
    // Destroyed: chosen again at once too.
    world.Destroy(&dummies[3]->object());
    Frames(1);
    EXPECT_EQ(player->CurrentTarget.get(), dummies[4]) << "(-6.5, 1) is the next nearest";

    // Nothing left in the box: ready for ResetShootingOnNoTarget more seconds, then at rest.
    for (size_t i = 0; i < dummies.size(); ++i)
        if (i != 3) dummies[i]->object().SetActive(false);
    Frames(2);
    EXPECT_EQ(player->CurrentTarget.get(), nullptr);
    EXPECT_TRUE(torso().GetBool("shootready"));
    EXPECT_EQ(torso().object().localEulerAngles(), Vec3(0)) << "the list is empty: back to rest";
    Seconds(1.1f);
    EXPECT_FALSE(torso().GetBool("shootready"));
}

TEST_F(RangeTest, AnEnemyOnlyBehindIsNotChosenAndTheTorsoKeepsItsLastPose) {
    for (size_t i = 0; i < dummies.size(); ++i)
        if (i != 3) dummies[i]->object().SetActive(false);
    Frames(2);
    ASSERT_EQ(player->CurrentTarget.get(), dummies[3]);
    dummies[3]->object().SetPosition({0.5f, 0, -3});
    Seconds(1.05f); // the held choice follows it round; then its second runs out: none in the cone
    EXPECT_EQ(player->CurrentTarget.get(), nullptr);
    EXPECT_EQ(player->TargetFinder->Targets().size(), 1u);
    EXPECT_TRUE(torso().GetBool("shootready")) << "still ready for ResetShootingOnNoTarget";
    const Vec3 turned = torso().object().localEulerAngles();
    EXPECT_GT(std::abs(turned.y), 1.0f);
    Seconds(1.05f);
    EXPECT_FALSE(torso().GetBool("shootready"));
    EXPECT_EQ(torso().object().localEulerAngles(), turned) << "the detection list is not empty";
}

TEST_F(RangeTest, TheDetectionBoxSetsTheShootingRange) {
    EXPECT_EQ(player->GetTargetfinderRadius(), 8);
    player->SetTargetfinderRadius(3);
    EXPECT_EQ(player->PlayerTargetfinderCollider->Size, Vec3(6, 3, 6));
    EXPECT_EQ(player->GetTargetfinderRadius(), 3);
    Seconds(1.1f); // every dummy is farther than 3 now; the first choice holds its second
    EXPECT_EQ(player->CurrentTarget.get(), nullptr);
    EXPECT_TRUE(player->TargetFinder->Targets().empty());
}

TEST_F(RangeTest, DeathSilencesTheCharacterAndFreezesTheWorldTwoSecondsLater) {
    ClearTargets();
    int failScreens = 0;
    Strat_Player::LinksOf(world).showFailScreen = [&] {
        ++failScreens;
        EXPECT_EQ(world.time().timeScale, 0);
    };
    Axes(1, 0);
    Frames(5);
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    player->MyHealthController->DealDamage(kill);
    const double diedAt = world.time().time;
    Frames(1);
    EXPECT_EQ(player->walkSound->AS->Volume, 0);
    EXPECT_EQ(legs().NextStateName(), "death");
    EXPECT_EQ(torso().NextStateName(0), "death");
    EXPECT_EQ(torso().NextStateName(1), "death");
    const Vec3 at = self().position();
    while (world.time().timeScale > 0 && world.time().time < diedAt + 3) {
        EXPECT_EQ(failScreens, 0);
        world.Step(kDt);
    }
    EXPECT_NEAR(world.time().time - diedAt, 2, 2 * kDt);
    EXPECT_EQ(world.time().timeScale, 0);
    EXPECT_EQ(failScreens, 1);
    EXPECT_EQ(self().position(), at) << "the axes do nothing after death";
    Frames(30);
    EXPECT_EQ(failScreens, 1);
}

TEST_F(RangeTest, AKilledEnemyGivesOneExperienceAndNothingOnceTheCharacterIsGone) {
    LevelingData& record = LevelingData::CurrentLevelingData(world);
    const int before = record.XP;
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    dummies[0]->DealDamage(kill);
    EXPECT_EQ(record.XP, before + 1);
    // A team-0 actor gives nothing.
    player->MyHealthController->DealDamage(kill);
    EXPECT_EQ(record.XP, before + 1);

    world.Destroy(&self());
    Frames(1);
    EXPECT_EQ(Strat_Player::Instance(world), nullptr);
    EXPECT_FALSE(HC::OnEnemyKilledXp(world)) << "no dangling grant";
    dummies[1]->DealDamage(kill);
    EXPECT_EQ(record.XP, before + 1);
    Frames(5);
}

TEST_F(RangeTest, ACharacterClearsOnlyItsOwnExperienceHook) {
    std::vector<int> granted;
    player->SetEnabled(false);
    EXPECT_FALSE(HC::OnEnemyKilledXp(world));
    player->SetEnabled(true);
    EXPECT_TRUE(HC::OnEnemyKilledXp(world));
    // Someone else took the hook: switching the character off leaves it alone.
    HC::OnEnemyKilledXp(world) = [&](int n) { granted.push_back(n); };
    player->SetEnabled(false);
    ASSERT_TRUE(HC::OnEnemyKilledXp(world));
    HC::OnEnemyKilledXp(world)(1);
    EXPECT_EQ(granted, std::vector<int>{1});
}

TEST_F(RangeTest, PlacementCircleFollowsTheProbeOnTheMeshOrSitsAtTheFeet) {
    ClearTargets();
    SceneObject& circle = *player->RadiusDisplayObject;
    EXPECT_FALSE(circle.activeSelf());
    // A held pickable with a turret of reach 3 + 0.5 per unit of height.
    Strat_Pickable* held = world.CreateObject("HeldTurret")->AddComponent<Strat_Pickable>();
    player->CurrentPicked = held;
    Strat_Player::LinksOf(world).heldTurretReach = [](const Strat_Player&, float& base, float& perHeight) {
        base = 3;
        perHeight = 0.5f;
        return true;
    };
    player->PlaceProbeObject->SetPosition({2, 1, 5});
    Frames(1);
    EXPECT_TRUE(circle.activeSelf());
    EXPECT_NEAR(glm::distance(player->LastPlaceProbePoint, Vec3(2, 0, 5)), 0, 0.05f);
    EXPECT_NEAR(glm::distance(circle.position(), player->LastPlaceProbePoint), 0, 1e-4f);
    EXPECT_NEAR(player->RadiusDisplayRadius->Size.x, 3 + 1.2f, 0.03f);
    EXPECT_NEAR(player->RadiusDisplayRadius->Size.y, 3 + 1.2f, 0.03f);
    // No mesh within 3 units of the probe: the character's own position.
    player->PlaceProbeObject->SetPosition({0, 0, 40});
    Frames(1);
    EXPECT_NEAR(glm::distance(player->LastPlaceProbePoint, self().position()), 0, 1e-4f);
    // Dropped: hidden again, the last point kept; after death the circle still follows.
    player->CurrentPicked.Reset();
    Frames(1);
    EXPECT_FALSE(circle.activeSelf());
    player->CurrentPicked = held;
    Strat_DamageInstance kill;
    kill.Damage = 1000;
    player->MyHealthController->DealDamage(kill);
    player->PlaceProbeObject->SetPosition({-3, 0, 2});
    Frames(1);
    EXPECT_NEAR(glm::distance(player->LastPlaceProbePoint, Vec3(-3, 0, 2)), 0, 0.05f);
}

TEST_F(RangeTest, HiddenVisualComesBackWithoutTheRemovedParts) {
    std::vector<Renderer*> shown;
    self().GetComponentsInChildren(shown);
    ASSERT_GT(shown.size(), 10u);
    player->HideVisual();
    player->HideVisual(); // twice changes nothing
    for (Renderer* r : shown) EXPECT_FALSE(r->enabled());
    world.Destroy(shown[0]);
    Frames(1);
    player->ShowVisual();
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_TRUE(shown[i]->enabled());
}

TEST_F(RangeTest, TheExperienceWidgetShowsProgressLevelAndMax) {
    Strat_PlrCharAvatar* avatar = world.FindComponent<Strat_PlrCharAvatar>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->pl(), player);
    UiText& value = *avatar->xpValueText;
    UiText& level = *avatar->lvlText;
    UiImage& bar = *avatar->xpValueSlider;
    // The range's table is [5, 10, 15].
    EXPECT_EQ(value.Text, "0/5");
    EXPECT_EQ(level.Text, "1");
    EXPECT_EQ(bar.FillAmount, 0);
    player->AddXP(3);
    Frames(1);
    EXPECT_EQ(value.Text, "3/5");
    EXPECT_NEAR(bar.FillAmount, 0.6f, 1e-6f);
    // Two more pass the level with nothing left over: the experience reads the same number, but
    // the need changed and the text follows.
    player->AddXP(2);
    Frames(1);
    EXPECT_EQ(level.Text, "2");
    EXPECT_EQ(value.Text, "0/10");
    EXPECT_EQ(bar.FillAmount, 0);
    player->AddXP(40);
    Frames(1);
    EXPECT_EQ(level.Text, "4");
    EXPECT_EQ(value.Text, "max");
    EXPECT_EQ(bar.FillAmount, 1);
}

} // namespace
} // namespace strat
