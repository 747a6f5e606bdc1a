// The range with three soldiers and a medic carried, a soldier under the character outlined as
// the candidate with the pick-up button shown, and the icon of one more picked unit on its way
// into the panel. Saves <build>/screenshots/pick_and_place.png for a look by eye.
#include "engine/render/Outline.h"
#include "game/player/HighlightOutlineController.h"

#include "../PickRange.h"
#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(PickShot, CandidateOutlinedPanelCountsAndAnIconInFlight) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    test::PickRange range(world);
    ASSERT_TRUE(range.Open());
    Strat_Player& player = *range.player;

    // Carried already: three soldiers and a medic.
    std::vector<Strat_Pickable*> carried = {range.Soldier({6, 0, -6}), range.Soldier({7, 0, -6}),
                                            range.Soldier({8, 0, -6}), range.Soldier({9, 0, -6}, "medic")};
    carried[3]->pickableInfo.itemIcon = "ring";
    range.Frames(1);
    for (Strat_Pickable* p : carried) p->Pickup();
    range.Seconds(0.8f);
    ASSERT_EQ(range.CountText("soldier"), "3");
    ASSERT_EQ(range.CountText("medic"), "1");

    // The character walks up to a soldier: it is the candidate, outlined, with its button.
    Strat_Pickable* candidate = range.soldiers[0];
    ASSERT_TRUE(range.WalkTo(candidate->object().position() + Vec3(0.9f, 0, 0.6f), 0.2f));
    range.Frames(3);
    ASSERT_EQ(PickPlaceHud::Of(world).LastPickable(), candidate);
    EXPECT_TRUE(candidate->GetComponent<Outline>()->enabled());
    EXPECT_TRUE(range.hud->PickupButton->object().activeSelf());

    // One more soldier, up the field, picked a moment ago: its icon has popped up and flies.
    Strat_Pickable* more = range.soldiers[1];
    more->object().SetPosition(player.object().position() + Vec3(1.5f, 0, 4));
    range.Frames(1);
    more->Pickup();
    range.Frames(13);
    ASSERT_EQ(range.panel->flyingIcons(), 1);
    EXPECT_EQ(range.CountText("soldier"), "3") << "counted when the icon lands";
    EXPECT_GT(player.CountOfPickable("soldier"), 3);
    EXPECT_TRUE(screen.Save("pick_and_place.png"));
}

} // namespace
} // namespace strat
