#pragma once
// Sees every input that reaches a world, at the moment it is handed in: key changes, device
// axes, pointers, and the application's pause. A recorder listens here; replaying the same
// calls in the same frames reproduces a run.
#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <string_view>

namespace strat {

class InputTap {
public:
    virtual ~InputTap() = default;
    virtual void OnKey(Key k, bool held) = 0;
    virtual void OnDeviceAxis(std::string_view name, float value) = 0;
    virtual void OnPointer(int id, Vec2 screenPosition, bool down) = 0;
    virtual void OnPause(bool paused) = 0;
};

} // namespace strat
