#pragma once
// Holds an object at one world rotation whatever its parent does: a bar over a unit that turns,
// kept facing the level's fixed camera.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace strat {

class KeepRotation : public Component {
public:
    Vec3 Angles{0}; // world Euler angles, degrees

    void Reflect(Reflector& r) override { r("Angles", Angles); }
    void OnLateTick() override;
};

} // namespace strat
