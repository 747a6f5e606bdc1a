#pragma once
// Switches objects off once the watched actor is dead, then switches itself off. Alive again,
// the objects come back and it watches for the next death.
#include "engine/core/World.h"

#include <vector>

namespace strat {

class Strat_HealthController;

class Strat_DisableOnDeath : public Component {
public:
    Ref<Strat_HealthController> Owner;
    std::vector<Ref<SceneObject>> ToDisable;

    void Rearm();

    void Reflect(Reflector& r) override { r("Owner", Owner)("ToDisable", ToDisable); }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    bool fired_ = false;
};

} // namespace strat
