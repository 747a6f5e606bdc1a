#pragma once
// Shows damage as health falls: one more of Objects (smoke, then fire) for every
// EnableEveryPercentMissing of health lost. Healing hides nothing; alive again after a death,
// all are hidden and the count starts over.
#include "engine/core/World.h"

#include <vector>

namespace strat {

class Strat_HealthController;

class Strat_EnableObjectsOnHealthDrop : public Component {
public:
    // A step below this (0 included) counts as this: every object shows at the first loss.
    static constexpr float kMinStep = 1e-3f;

    Ref<Strat_HealthController> HC;
    std::vector<Ref<SceneObject>> Objects;
    float EnableEveryPercentMissing = 0.1f; // fraction of health per object, above 0
    int state = 0;                          // objects that should show

    // floor(missing / step), where 1 - 0.8 in floats must still give 2 steps of 0.1.
    static int StateFor(float percentHealth, float step);
    void Rearm();

    void Reflect(Reflector& r) override {
        r("HC", HC)("Objects", Objects)("EnableEveryPercentMissing", EnableEveryPercentMissing)("state",
                                                                                                state);
    }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    int shown_ = 0; // objects already switched on
};

} // namespace strat
