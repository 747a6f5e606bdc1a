#pragma once
// A label with a zone's progress, "paid/price".
#include "engine/core/Component.h"

namespace strat {

class Strat_PayZone;
class UiText;

class Strat_FillStockpile : public Component {
public:
    Ref<UiText> FillText;    // required
    Ref<Strat_PayZone> Zone; // required

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnTick() override;

private:
    // Last written, so a still zone costs no text work.
    int shownFilled_ = 0, shownCost_ = 0;
    bool shown_ = false;
};

} // namespace strat
