#pragma once
// The win screen: shows the coins the next level starts with as the reward.
#include "engine/core/World.h"

namespace strat {

class UiText;

class Strat_WinScreen : public Component {
public:
    Ref<UiText> rewardResult;
    void Reflect(Reflector& r) override;
    void OnEnabled() override;
};

} // namespace strat
