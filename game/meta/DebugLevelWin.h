#pragma once
// Debug key of a level scene: wins the level through the same calls as the win screen's button.
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace strat {

class DebugLevelWin : public Component {
public:
    Key WinKey = Key::N;
    void Reflect(Reflector& r) override { r("WinKey", WinKey); }
    void OnTick() override;
    void Win();
};

} // namespace strat
