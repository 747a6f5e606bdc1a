#pragma once
// Put on a UI button and wire its click to "PlayClickSound.PlaySound".
#include "engine/core/Component.h"

namespace strat {

class PlayClickSound : public Component {
public:
    // "fx:buttonClick" on the camera, for at most a second.
    void PlaySound();
};

} // namespace strat
