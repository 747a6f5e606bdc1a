#pragma once
// The fail screen, shown over the frozen world after the character's death. Its two buttons
// unfreeze time and reload the level, from its beginning or from the last captured region; the
// first press wins, later ones (a double tap, the other button) do nothing.
#include "engine/core/World.h"

namespace strat {

class Strat_FailScreen : public Component {
public:
    void RestartFull();
    void RestartCheckpoint();
    bool restarting() const { return restarting_; }

private:
    bool restarting_ = false;
};

} // namespace strat
