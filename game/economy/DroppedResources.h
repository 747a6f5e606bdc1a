#pragma once
// A named-resource pick-up. After `Delay` a body with PlayerScript that walks in draws it; it
// flies there, accelerating, and is credited to PlayerResourcesManager once, then goes back to
// its pool. One switched off in flight is credited at once, so it is never lost. A copy taken
// again from a pool starts over (waiting, not drawn, not consumed).
#include "engine/core/Component.h"
#include "game/core/IPoolable.h"

#include <string>

namespace strat {

class DroppedResources : public Component, public ToolBox::IPoolable {
public:
    float Delay = 0.4f;         // seconds before it can be drawn
    std::string ResID;          // the resource's string id
    int ResCount = 0;           // how much it is worth
    Ref<SceneObject> Magneting; // what it flies to; may be empty

    float Age() const { return _d; }
    float Speed() const { return Spd; }
    bool IsConsumed() const { return Consumed; }

    void Reflect(Reflector& r) override;
    void OnTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnDisabled() override;
    void OnSpawn() override;
    void OnDespawn() override {}

private:
    void Consume();

    float _d = 0;
    float Spd = 0;
    bool Consumed = false;
};

} // namespace strat
