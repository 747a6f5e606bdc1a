#pragma once
// Something an explosion can push: health controllers, shields, breakable cubes and houses.
#include "engine/core/Math.h"

namespace strat {

class IBlowable {
public:
    virtual ~IBlowable() = default;
    // blowPos: world point of the blast; force: its strength.
    virtual void BlowUp(Vec3 blowPos, float force) = 0;
};

} // namespace strat
