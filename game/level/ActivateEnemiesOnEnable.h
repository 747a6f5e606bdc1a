#pragma once
// Wakes enemies placed in the level (switched off) when this component is enabled, each set on
// a fresh copy of the given path.
#include "engine/core/World.h"

#include <vector>

namespace strat {

class MovePath;
class Strat_BaseTurret;

class ActivateEnemiesOnEnable : public Component {
public:
    std::vector<Ref<Strat_BaseTurret>> Enemies;
    Ref<MovePath> Move; // may be empty: the enemies keep their own paths

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnEnabled() override;
};

} // namespace strat
