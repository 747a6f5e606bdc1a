#pragma once
// Plays an animator state, and a sound at the object, whenever the object is enabled.
#include "engine/core/World.h"

#include <vector>

#include <string>

namespace strat {

class Animator;

class PlayAnimOnEnable : public Component {
public:
    Ref<Animator> Anmtr;
    std::string State;
    std::string soundName = "fx:pencil"; // empty: silent

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnEnabled() override;
};

} // namespace strat
