#pragma once
// Dissolves a renderer's material as its actor loses health: "_DissolveAmount" runs from
// minDissolve at full health to maxDissolve at none, written only when health changed.
#include "engine/core/World.h"

namespace strat {

class Renderer;
class Strat_HealthController;

class Strat_MaterialDissolver : public Component {
public:
    static constexpr const char* kProperty = "_DissolveAmount";

    Ref<Strat_HealthController> Owner;
    Ref<Renderer> mRenderer;
    float health = 0;
    float lastHealth = 0;
    float minDissolve = 0;
    float maxDissolve = 0.1842f;

    static float AmountFor(float health01, float minD, float maxD);

    void Reflect(Reflector& r) override {
        r("Owner", Owner)("mRenderer", mRenderer)("minDissolve", minDissolve)("maxDissolve", maxDissolve);
    }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnTick() override;
};

} // namespace strat
