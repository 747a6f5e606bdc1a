#pragma once
// A level-up window that pauses the game while it is open.
#include "engine/core/World.h"

namespace strat {

class Animator;

class Strat_FakeLevelUpWindow : public Component {
public:
    Ref<Animator> anim; // gets the int "levelNum"; may be empty
    int numOfLevel = 0;

    void Reflect(Reflector& r) override;
    void Open(int level);
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace strat
