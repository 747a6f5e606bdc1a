#pragma once
// Shows a zone as already paid: on its first late tick the zone is filled to its price, so it
// reads 0 needed with a full bar and takes nothing. The zone's filled action does not run.
#include "engine/core/Component.h"

namespace strat {

class Strat_PayZone;

class Strat_AutoBuyOnStart : public Component {
public:
    Ref<Strat_PayZone> PayZone; // required

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnLateTick() override;

private:
    bool inited = false;
};

} // namespace strat
