// Barracks and their gather points: a unit per payment, each costing exactly the price even
// when coins land late, units lined up on the grid, cells freed by carried units, and barracks
// that cannot train taking nothing.
#include "game/economy/Strat_Barracks.h"
#include "game/economy/UnitsGatherPoint.h"
#include "game/level/MovePath.h"
#include "game/player/Strat_Pickable.h"
#include "game/units/Strat_BaseTurret.h"
#include "game/units/Strat_MovingSoldier.h"

#include "ZoneScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

using test::ZoneScene;
constexpr auto kGold = Strat_ResEnum::gold;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct BarracksTest : ::testing::Test, ZoneScene {
    Strat_ResCollector* hero = Collector({0, 0, 0});
    Strat_PayZone* zone = Zone({0, 0, 0}, 10, 5);
    SceneObject* trainee = Template<Strat_BaseTurret>("Trainee");
    SceneObject* walker = Template<Strat_MovingSoldier>("Walker");
    Strat_Barracks* barracks = nullptr;
    MovePath* path = nullptr;
    UnitsGatherPoint* spot = nullptr;

    // A unit template: its turret part and a pickable, so it can hold a gather cell.
    template <class Turret>
    SceneObject* Template(const char* name) {
        SceneObject* t = world.CreateTemplate(name);
        t->AddComponent<Turret>();
        t->AddComponent<Strat_Pickable>();
        return t;
    }
    // A barracks at (-6, 0, 0) whose way out runs from (-6, 0, 2) to (-6, 0, 4); the gather
    // point is made on request.
    Strat_Barracks* Barracks(SceneObject* unit, bool withPath = true) {
        SceneObject* b = world.CreateObject("Barracks");
        b->SetPosition({-6, 0, 0});
        if (withPath) {
            path = world.CreateObject("SpawnPath", b)->AddComponent<MovePath>();
            for (float z : {2.0f, 4.0f}) {
                SceneObject* p = world.CreateObject("P", &path->object());
                p->SetPosition({-6, 0, z});
                path->Points.emplace_back(p);
            }
        }
        barracks = b->AddComponent<Strat_Barracks>();
        barracks->BuyZone = zone;
        barracks->SpawnPath = path;
        if (unit) barracks->SpawnTemplates.emplace_back(unit->GetComponent<Strat_BaseTurret>());
        return barracks;
    }
    UnitsGatherPoint* Spot(Vec3 at, float yaw, float cell, int width) {
        SceneObject* o = world.CreateObject("GatherPoint");
        o->SetPosition(at);
        o->SetRotation(math::Euler(0, yaw, 0));
        spot = o->AddComponent<UnitsGatherPoint>();
        spot->CellSize = cell;
        spot->FieldWidthInCells = width;
        barracks->GatheringSpot = spot;
        return spot;
    }
    int Held() const { return hero->ResCount(kGold); }
    int Trained() {
        int n = 0;
        world.ForEachObject([&](SceneObject& o) {
            if (!o.isTemplate() && !o.destroyQueued() && o.GetComponent<Strat_Pickable>()) ++n;
        });
        return n;
    }
};

TEST_F(BarracksTest, CoinsLandingLateCountForTheirOwnUnitSoEveryPurchaseCostsExactlyThePrice) {
    // Ten coins leave in ten ticks and take longer than the cool-down to fly the 5 m: the zone
    // re-opens only once the last one is in.
    Stack(*hero, 40);
    Barracks(trainee);
    Ticks(1);
    ASSERT_TRUE(zone->FilledAction);
    std::vector<int> heldAtPurchase;
    zone->FilledAction = [this, &heldAtPurchase, train = zone->FilledAction] {
        heldAtPurchase.push_back(Held());
        train();
    };
    TickSeconds(12);
    EXPECT_EQ(heldAtPurchase, (std::vector<int>{30, 20, 10, 0}));
    EXPECT_EQ(Trained(), 4);
    EXPECT_EQ(zone->FilledIn, 0) << "open again for the next";
    EXPECT_EQ(zone->Cache, 0);
    EXPECT_EQ(CoinsInWorld(), 0) << "every coin that left the stack landed";
}

TEST_F(BarracksTest, UnitsLineUpInRowsOfTheWidthAndTheNextTakesACellACarriedUnitLeft) {
    Barracks(walker);
    // Turned a quarter to the right: the rows run along world -Z and stack toward world -X.
    Spot({10, 0, 0}, 90, 2, 3);
    Ticks(1);
    const Vec3 g(10, 0, 0), right(0, 0, -1), fwd(1, 0, 0);
    const Vec3 cells[] = {g, g + right * 2.0f, g + right * 4.0f, g - fwd * 2.0f};
    std::vector<Strat_MovingSoldier*> units;
    for (const Vec3& cell : cells) {
        barracks->Bought();
        auto* u = barracks->LastTrained()->GetComponent<Strat_MovingSoldier>();
        units.push_back(u);
        ASSERT_EQ(u->MovePath.size(), 3u) << "the way out, then the cell";
        ExpectNear(u->MovePath.front(), {-6, 0, 2});
        ExpectNear(u->object().position(), {-6, 0, 2});
        ExpectNear(u->MovePath.back(), cell);
        ExpectNear(u->RotateOnDestFwd, fwd);
        EXPECT_TRUE(u->RotateOnDest);
        EXPECT_FALSE(u->useNMA);
        Ticks(1);
    }
    ASSERT_EQ(spot->Soldiers.size(), 4u);

    // The second one is carried off: its cell goes to the next unit trained.
    units[1]->GetComponent<Strat_Pickable>()->Picked = true;
    Ticks(1);
    EXPECT_FALSE(spot->Soldiers[1]);
    barracks->Bought();
    ExpectNear(barracks->LastTrained()->GetComponent<Strat_MovingSoldier>()->MovePath.back(), cells[1]);
    EXPECT_EQ(spot->Soldiers.size(), 4u);

    // A unit that cannot walk stays where it appeared, holding its cell.
    barracks->SpawnTemplates = {trainee->GetComponent<Strat_BaseTurret>()};
    barracks->Bought();
    SceneObject* post = barracks->LastTrained();
    Ticks(30);
    ExpectNear(post->position(), {-6, 0, 2});
    EXPECT_EQ(spot->Soldiers.back().get(), post->GetComponent<Strat_Pickable>());
}

TEST_F(BarracksTest, CellPositionsFollowTheWidthAndAWidthBelowOneIsOnePerRow) {
    Barracks(trainee);
    Spot({1, 0, 2}, 0, 1.5f, 3);
    struct Case {
        int width, cell, column, row;
    } cases[] = {{3, 0, 0, 0}, {3, 2, 2, 0}, {3, 3, 0, 1}, {3, 7, 1, 2},
                 {1, 2, 0, 2}, {0, 2, 0, 2}, {-4, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", cell " << c.cell);
        spot->FieldWidthInCells = c.width;
        ExpectNear(spot->GetCellPos(c.cell), Vec3(1 + 1.5f * c.column, 0, 2 - 1.5f * c.row));
    }
}

TEST_F(BarracksTest, ABarracksWithNothingToTrainTakesNoCoinsAndIsAContentFault) {
    Stack(*hero, 10);
    Barracks(nullptr);
    std::vector<Component::FieldFault> faults;
    barracks->CheckContent(faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].field, "SpawnTemplates");
    barracks->SpawnTemplates.emplace_back(); // a template left out
    faults.clear();
    barracks->CheckContent(faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].field, "SpawnTemplates[0]");

    TickSeconds(3);
    EXPECT_FALSE(zone->FilledAction);
    EXPECT_EQ(Held(), 10);
    EXPECT_EQ(Trained(), 0);
}

TEST_F(BarracksTest, AUnitWithoutAWayOutAppearsAtTheBarracksAndStillWalksToItsCell) {
    Barracks(walker, false);
    Spot({0, 0, 8}, 0, 2, 3);
    Ticks(1);
    barracks->Bought();
    auto* u = barracks->LastTrained()->GetComponent<Strat_MovingSoldier>();
    ExpectNear(u->object().position(), {-6, 0, 0});
    ASSERT_EQ(u->MovePath.size(), 2u);
    ExpectNear(u->MovePath.back(), {0, 0, 8});
}

TEST_F(BarracksTest, AUnitFacesTheWayOutOnlyWhenItHasAFlatDirection) {
    walker->SetRotation(math::Euler(0, 30, 0));
    Barracks(walker);
    Ticks(1);
    struct Case {
        const char* what;
        Vec3 second;
        float yaw;
    } cases[] = {
        {"the next point on the first", {-6, 0, 2}, 30},
        {"the next point straight above", {-6, 3, 2}, 30},
        {"the next point to the right", {-3, 0, 2}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path->Points[1]->SetPosition(c.second);
        barracks->Bought();
        const Quat q = barracks->LastTrained()->rotation();
        ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
        const Vec3 f = q * Vec3(0, 0, 1);
        EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), c.yaw, 1e-3f);
    }
}

} // namespace
} // namespace strat
