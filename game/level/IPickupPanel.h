#pragma once
// The carried-units bar of the HUD (Strat_PickupUI implements it); the character's carried list
// reaches it through Strat_LevelManager::PickUpUI.
namespace strat {

class IPickupPanel {
public:
    virtual ~IPickupPanel() = default;
};

} // namespace strat
