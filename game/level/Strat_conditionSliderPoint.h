#pragma once
// A region marker on the progress slider: the enemy's look until the region is taken.
#include "engine/core/World.h"

namespace strat {

class Strat_conditionSliderPoint : public Component {
public:
    Ref<SceneObject> playerColor;
    Ref<SceneObject> enemyColor;

    void Reflect(Reflector& r) override { r("playerColor", playerColor)("enemyColor", enemyColor); }
    void SetPlayer();
    void SetEnemy();
};

} // namespace strat
