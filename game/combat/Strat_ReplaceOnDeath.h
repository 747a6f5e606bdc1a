#pragma once
// Puts a replacement (a wreck) in the actor's place Delay seconds after it died, and takes the
// actor away: back to its pool when one made it (re-armed for its next life), else destroyed.
#include "engine/core/World.h"

namespace strat {

class Strat_HealthController;

class Strat_ReplaceOnDeath : public Component {
public:
    Ref<Strat_HealthController> Owner;
    Ref<SceneObject> ReplTemplate;
    float Delay = 2; // seconds, counted down after death

    // The replacement made for the last death; empty before it.
    SceneObject* Replacement() const { return replacement_.get(); }
    void Rearm();

    void Reflect(Reflector& r) override { r("Owner", Owner)("ReplTemplate", ReplTemplate)("Delay", Delay); }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    void Replace();
    float delay_ = 2; // the designer's Delay, for the next life
    bool replaced_ = false;
    Ref<SceneObject> replacement_;
};

} // namespace strat
