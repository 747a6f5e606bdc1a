#pragma once
// One button of the carried-units panel (the kind's icon and how many are carried), or a flying
// copy of one on its way into or out of the panel. A press puts one unit of its kind down.
#include "engine/core/Component.h"
#include "game/player/PickableInfo.h"

#include <optional>
#include <string>

namespace strat {

class UiImage;
class UiText;

class Strat_PickupButton : public Component {
public:
    Ref<UiImage> itemIcon;
    Ref<UiText> countText;
    std::optional<PickableInfo> _info; // the kind shown
    bool disabled = false;             // flying copies ignore presses

    const std::string& UID() const;
    void SetItem(const PickableInfo& info);
    void SetCount(int count);
    void ClickOnPlace(); // wired to the button's click

    void Reflect(Reflector& r) override;
};

} // namespace strat
