#pragma once
// The HUD side of pick and place, kept per world: the pick-up candidate (outlined while it is
// the one), the carried-units panel, and what the pick-up and place buttons do. With a level
// manager in the scene the candidate, the panel and the placing flag are its own; without one
// (a test range) they are kept here.
#include "engine/core/World.h"

#include <functional>

namespace strat {

class Strat_Pickable;
class Strat_PickupUI;

class PickPlaceHud final : public WorldSystem {
public:
    static PickPlaceHud& Of(World& world) { return world.System<PickPlaceHud>(); }

    // The candidate, or null. A candidate that can no longer be picked (gone, switched off,
    // carried, or its unit dead) is let go here, so it never blocks the next one.
    Strat_Pickable* LastPickable();
    // Outline off on the old candidate, on for the new one.
    void LastPickable(Strat_Pickable* pickable);

    // The panel set here, or else the one live panel of the scene.
    Strat_PickupUI* PickUpUI();
    void SetPickUpUI(Strat_PickupUI* ui);

    // Set while the level is being won: putting a unit down leaves the panel as it is. The level
    // manager's flag, unless this link is set.
    std::function<bool()> disablePlacing;
    bool DisablePlacing() const;

    // The pick-up button: picks the candidate up.
    void PickupClick();
    // The place button: gets the character out of the vehicle it drives.
    void PlaceClick();

private:
    Ref<Strat_Pickable> last_pickable;
    Ref<Strat_PickupUI> pickUpUI_;
};

} // namespace strat
