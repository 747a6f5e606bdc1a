#pragma once
// Goes on the root of a hit or death effect template. The effect's particles play whenever the
// object comes alive (their PlayOnStart); once none is playing any more, or after Lifespan, the
// object goes back to the pool that made it (hit effects, shots, flashes), or is destroyed when no pool made
// it (death effects are plain copies). Without it a pooled effect would stay parked on the actor it hit.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class ParticleEffect;

class Strat_FxLifetime : public Component {
public:
    float Lifespan = 3; // seconds at most; 0 or less: until the particles are done

    void Reflect(Reflector& r) override { r("Lifespan", Lifespan); }
    void OnEnabled() override { age_ = 0; }
    // Switched off with the actor it hangs on (a corpse going back to its pool): it must not
    // replay on the actor's next life, so it finishes on its first tick back.
    void OnDisabled() override;
    void OnTick() override;

private:
    float age_ = 0;
    bool cut_ = false;
    std::vector<ParticleEffect*> effects_; // scratch, kept between ticks
};

} // namespace strat
