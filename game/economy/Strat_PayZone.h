#pragma once
// A marked patch of ground with a price. A collector that stands in it holding enough items gives
// them up one per physics tick after an entry delay; each item flies into the zone, and the
// owner's filled action runs when the last item of the price is sent.
#include "engine/core/Component.h"
#include "game/economy/Strat_ResEnum.h"

#include <functional>
#include <vector>

namespace strat {

class UiImage;
class UiText;

class Strat_PayZone : public Component {
public:
    Strat_ResEnum ResType = Strat_ResEnum::gold;
    int Cost = 10;
    int FilledIn = 0;
    Ref<UiText> NeededText;
    std::function<void()> FilledAction; // set by the owner; empty: the zone takes nothing
    Ref<UiImage> FillImg;
    Ref<UiImage> FillDelayTimer;
    int Cache = 0;
    float first_delay = 0.7f;
    std::vector<Ref<SceneObject>> TempFlyCoin;

    void ResetDelayTimer();

    void Reflect(Reflector& r) override;
};

} // namespace strat
