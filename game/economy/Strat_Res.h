#pragma once
// A coin or other resource item. It lies where it was made; after 0.4 s a receiving collector
// that touches it becomes its magnet, and it flies there with growing speed and joins the stack.
// Lying -> flying (MagnetTo set) -> stacked (picked, a child of the stack's base) -> paid out
// (detached by EjectRes, still picked, moved by a pay zone).
//
// A copy taken again from a pool starts over as a fresh lying item, whatever it was when it was
// given back (a coin returned in flight by a pay zone, a hidden stack item).
#include "engine/core/Component.h"
#include "game/core/IPoolable.h"
#include "game/economy/Strat_ResEnum.h"

namespace strat {

class Animator;
class Strat_ResCollector;

class Strat_Res : public Component, public ToolBox::IPoolable {
public:
    static constexpr float kAttractAfter = 0.4f; // seconds of age before a collector may take it
    static constexpr float kStartVel = 4.6f;     // units per second
    static constexpr float kAccel = 10;          // units per second squared
    static constexpr float kArriveDistance = 1;  // units from the collector

    float height = 0;                 // units this item takes in a stack
    bool picked = false;              // belongs to a stack (or flies from one to a pay zone)
    Strat_ResEnum ResType{};          // what it counts as
    Ref<Strat_ResCollector> MagnetTo; // the collector it flies to; may be empty

    float Lifespan() const { return lifespan; }
    float Velocity() const { return Vel; }
    // The collector whose stack lists it; null while it is in none.
    Strat_ResCollector* Holder() const;

    // Back to a fresh lying item: not picked, no magnet, start speed, age 0, shown.
    void ResetForReuse();

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    void OnEnabled() override { lookPicked_ = -1; } // an animator may come back reset
    void OnTick() override;
    void OnTriggerStay(Collider& other) override;
    void OnDestroyed() override;
    void OnSpawn() override { ResetForReuse(); }
    void OnDespawn() override;

private:
    friend class Strat_ResCollector;
    void SyncLook();

    float lifespan = 0;
    float Vel = kStartVel;
    Ref<Strat_ResCollector> holder_; // the one stack that lists it
    Ref<Animator> look_;             // optional: spins while lying, still in a stack
    int lookPicked_ = -1;            // the "picked" value last given to the look
};

} // namespace strat
