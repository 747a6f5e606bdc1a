#pragma once
// Scorch marks under a blast: each time the blast is spawned, one to three of its decals are
// shown at random turns; after lifeTime the animator's "hide" trigger fades them and 1.2 s
// later the object goes back to its pool.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class Animator;

class ExplosionGroundScorch : public Component {
public:
    static constexpr float kHideSeconds = 1.2f;

    float lifeTime = 0;                   // seconds; 0 or less: it stays
    std::vector<Ref<SceneObject>> decals; // shown at random; may be empty
    Ref<Animator> anim;                   // with a trigger "hide"; may be empty

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    // Draws this use's decals and restarts the clock (every spawn, not only the first).
    void OnEnabled() override;
    void OnTick() override;

private:
    void DrawDecals();
    float age_ = 0;
    bool hidden_ = false;          // "hide" was set this use
    std::vector<Vec3> baseAngles_; // each decal's designer angles: only Z is drawn anew
};

} // namespace strat
