#include "engine/input/Input.h"

#include <algorithm>

namespace strat {

void Input::SetDeviceAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), Axis{}).first;
    it->second.device = value;
}

void Input::SetVirtualAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), Axis{}).first;
    it->second.virt = value;
}

float Input::GetAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.device + it->second.virt;
}

float Input::VirtualAxis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.virt;
}

void Input::SetKey(Key k, bool held) { pending_[int(k)] = held; }

void Input::BeginFrame() {
    std::copy(std::begin(held_), std::end(held_), std::begin(heldBefore_));
    std::copy(std::begin(pending_), std::end(pending_), std::begin(held_));
}

} // namespace strat
