#pragma once
// Something bought once at its pay zone: paying shows the building and hides the zone and its
// sign. The zone stays full afterwards, so it never sells twice.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class Strat_PayZone;

class Strat_BuyableBuilding : public Component {
public:
    Ref<Strat_PayZone> Zone;                    // required
    std::vector<Ref<SceneObject>> EnableOnBuy;  // switched on when bought, in order
    std::vector<Ref<SceneObject>> DisableOnBuy; // then switched off, in order

    void Payed();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
};

} // namespace strat
