#pragma once
// The input-axis registry and key state. A read of an axis returns the device's own value of
// that name plus the value last set by on-screen controls. The window feeds devices and keys.
//
// Keys are queued as edges, like pointer presses: a key pressed and released between two frames
// is down for one frame and up the next, never lost. The world latches the queue at the start
// of its input phase, after the device pump has run.
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

// Keys the game and its debug tools use; the window maps device keys onto these.
enum class Key : int {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Left,
    Right,
    Up,
    Down,
    Space,
    Enter,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    LeftCtrl,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

STRAT_ENUM_NAMES(Key, "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                 "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "Num0", "Num1", "Num2", "Num3", "Num4",
                 "Num5", "Num6", "Num7", "Num8", "Num9", "Left", "Right", "Up", "Down", "Space", "Enter",
                 "Escape", "Tab", "Backspace", "LeftShift", "LeftCtrl", "F1", "F2", "F3", "F4", "F5", "F6",
                 "F7", "F8", "F9", "F10", "F11", "F12")

struct Pointer {
    int id = 0;       // 0 for the mouse, touch ids otherwise
    Vec2 position{0}; // pixels, origin bottom-left
    bool down = false;
};

class InputTap;

class Input {
public:
    // Device value of an axis in [-1, 1] (keys, game pad); set by the window each frame.
    void SetDeviceAxis(std::string_view name, float value);
    // Value set by an on-screen control; stays until set again.
    void SetVirtualAxis(std::string_view name, float value);
    float GetAxis(std::string_view name) const;
    float VirtualAxis(std::string_view name) const;

    Input();

    // Queues a key change for the next frame; setting the state the key already has (or will
    // have once the queue is latched) queues nothing. Down/Up are true for the one frame in which
    // the change is latched; a key changes at most once a frame, a second change waits a frame.
    void SetKey(Key k, bool held);
    bool KeyHeld(Key k) const { return held_[int(k)]; }
    bool KeyDown(Key k) const { return pressed_[int(k)]; }
    bool KeyUp(Key k) const { return released_[int(k)]; }

    // Runs at the start of every BeginFrame, before the key queue is latched: the window's event
    // pump, so that the devices are read in the world's input phase. Null removes it.
    void SetDevicePump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Called by the world at the start of its input phase.
    void BeginFrame();

    // An observer of every input handed in (keys, device axes, and, through the UI and the
    // world, pointers and pauses); null for none. Not owned.
    void SetTap(InputTap* tap) { tap_ = tap; }
    InputTap* tap() const { return tap_; }

private:
    struct Axis {
        float device = 0;
        float virt = 0;
    };
    std::map<std::string, Axis, std::less<>> axes_;
    struct KeyEvent {
        Key key;
        bool down;
    };
    std::vector<KeyEvent> queue_; // changes not yet latched, oldest first
    bool held_[int(Key::Count)] = {};
    bool pressed_[int(Key::Count)] = {};
    bool released_[int(Key::Count)] = {};
    bool queuedState_[int(Key::Count)] = {}; // held_ once the queue is latched
    std::function<void()> pump_;
    InputTap* tap_ = nullptr;
};

} // namespace strat
