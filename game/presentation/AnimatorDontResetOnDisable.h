#pragma once
// Makes the animator on the same object keep its states, times and parameters while the object
// is switched off, so a unit hidden and shown again (a pooled copy, a carried turret) goes on
// where it was instead of starting over.
#include "engine/core/Component.h"

namespace strat {

class AnimatorDontResetOnDisable : public Component {
public:
    void OnStart() override;
};

} // namespace strat
