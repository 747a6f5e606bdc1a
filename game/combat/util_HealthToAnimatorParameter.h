#pragma once
// Feeds an actor's health fraction into a float parameter of an animation controller (a limp,
// a damaged look blended by health).
#include "engine/core/World.h"

#include <string>

namespace strat {

class Animator;
class Strat_HealthController;

class util_HealthToAnimatorParameter : public Component {
public:
    Ref<Strat_HealthController> Owner;
    Ref<Animator> Anmtr;
    std::string Parameter;

    void Reflect(Reflector& r) override { r("Owner", Owner)("Anmtr", Anmtr)("Parameter", Parameter); }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnTick() override;
};

} // namespace strat
