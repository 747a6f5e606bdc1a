/*
 * Keeps a device and an on-screen value per axis name, and turns queued key changes into per-frame
 * key state. SetKey compares a change with the state the queue will lead to, tells the tap and
 * queues it. BeginFrame runs the pump first, so that its keys count in the same frame, then clears
 * the old edges and latches the queue.
 */
#include "engine/input/Input.h"

#include "engine/input/InputTap.h"

#include <algorithm>

namespace strat {

void Input::SetDeviceAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), Axis{}).first;
    if (tap_ && it->second.device != value) tap_->OnDeviceAxis(name, value);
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

Input::Input() { queue_.reserve(64); }

void Input::SetKey(Key k, bool held) {
    const int i = int(k);
    if (i <= int(Key::None) || i >= int(Key::Count) || queuedState_[i] == held) return;
    if (tap_) tap_->OnKey(k, held);
    queuedState_[i] = held;
    queue_.push_back({k, held});
}

void Input::BeginFrame() {
    if (pump_) pump_();
    std::fill(std::begin(pressed_), std::end(pressed_), false);
    std::fill(std::begin(released_), std::end(released_), false);
    bool changed[int(Key::Count)] = {};
    // Waiting changes are packed to the front in order, and kept never passes the entry being
    // read. Press, release, press of one key takes three frames.
    size_t kept = 0;
    for (const KeyEvent& e : queue_) {
        const int i = int(e.key);
        if (changed[i]) {
            queue_[kept++] = e; // this key already changed this frame: the rest of its changes wait
            continue;
        }
        changed[i] = true;
        held_[i] = e.down;
        (e.down ? pressed_ : released_)[i] = true;
    }
    queue_.resize(kept);
}

} // namespace strat
