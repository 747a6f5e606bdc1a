#pragma once
// The carried-units panel of the HUD: a column with one button per carried kind showing its
// count, and the icons that fly from a picked unit on screen into the panel and from the panel
// to the spot where a unit is put down. The flights are routines of the panel, so they go on
// while the unit itself is hidden.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/level/IPickupPanel.h"
#include "game/player/PickableInfo.h"

#include <string>
#include <utility>
#include <vector>

namespace strat {

class Strat_Pickable;
class Strat_PickupButton;
class UiRect;

class Strat_PickupUI : public Component, public IPickupPanel {
public:
    static constexpr float kButtonHeight = 60;
    static constexpr float kSpacing = 10;

    Ref<UiRect> imgsContainer;    // screen-covering layer, anchored at its lower left corner
    Ref<UiRect> buttonsContainer; // the column of buttons; its height follows their number
    Ref<Strat_PickupButton> buttonTemplate;
    // The panel's buttons in the order their kinds came in, by uniqNameID.
    std::vector<std::pair<std::string, Ref<Strat_PickupButton>>> buttons;

    void initPickup(Strat_Pickable& obj);
    void InitRetrieve(const PickableInfo& info, Vec3 TargetPos);
    void AddItem(const PickableInfo& info);
    void RemoveItem(const PickableInfo& info);
    void RefreshBG();

    Strat_PickupButton* ButtonOf(const std::string& uniqNameID) const;
    // Icons on their way (into or out of the panel).
    int flyingIcons() const { return flying_; }

    void Reflect(Reflector& r) override;
    void OnDisabled() override { flying_ = 0; }

private:
    Routine PlaceIconRoutine(Ref<Strat_PickupButton> Btn, PickableInfo info);
    Routine RetrieveIconRoutine(Ref<Strat_PickupButton> Btn, PickableInfo info, Vec2 target);
    Strat_PickupButton* MakeCopy(const PickableInfo& info, float scale);
    // Where a world point shows, in the icon layer's own units from its lower left corner.
    Vec2 LayerPoint(Vec3 world) const;
    void DropButton(size_t i);
    int CountOf(const std::string& uniqNameID) const;
    int flying_ = 0;
};

} // namespace strat
