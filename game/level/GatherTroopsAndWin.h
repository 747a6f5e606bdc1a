#pragma once
// The end of a won level, on an object switched on at the win: the player's soldiers standing in
// the level go into the carried list (so they are saved with it), pay zones stop taking coins,
// the win screen shows after WinScreenDelay, and with AutoChangeScene the next level opens after
// SceneChangeDelay (else the win screen's Next button opens it).
#include "engine/core/World.h"

namespace strat {

class GatherTroopsAndWin : public Component {
public:
    float WinScreenDelay = 0;
    float SceneChangeDelay = 0;
    bool AutoChangeScene = false;
    float scrTmr = 0;
    float chngTmr = 0;

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;
};

} // namespace strat
