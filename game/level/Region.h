#pragma once
// One enemy camp of a level: guards, a wave system switched on once they are down, an optional
// boss, and a flag the player's units lower to take it.
#include "engine/core/Component.h"

namespace strat {

class Region : public Component {
public:
    int RegionID = 0;
    Ref<SceneObject> PlayerBase;
    Ref<SceneObject> PlayerStartPoint;

    void StartRegion();
    void MarkCaptured();
    void EnableBase();
    void DisableBase();

    void Reflect(Reflector& r) override;
};

} // namespace strat
