#pragma once
// The SDL2 window with its OpenGL 3.3 core context, and the bridge from device events to the
// world: arrows and WASD feed the device axes "Horizontal" and "Vertical", keys feed the key
// states, the mouse and touches become UI pointers (y flipped to the bottom-left origin), and
// focus or minimising sends the pause notifications. A hidden window gives a GL context for
// headless screenshots; with no display it uses SDL's offscreen (EGL) driver.
#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace strat {

class World;

struct WindowOptions {
    int width = 540; // portrait phone screen by default
    int height = 960;
    bool hidden = false;
    bool resizable = true;
    std::string title = "Strat";
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and makes its GL context current. False with the reason in *error.
    bool Open(const WindowOptions& options, std::string* error = nullptr);
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // Hands the GL context to the world's render system and keeps its screen size current.
    bool Attach(World& world);
    // From now on the world's input phase polls this window's events (Input::SetDevicePump),
    // so keys and pointers of a frame are seen by that frame's physics ticks and ticks. Undone
    // when the window closes; the world must outlive the window.
    void PumpDuringInput(World& world);
    // Polls device events into the world now.
    void PumpEvents(World& world);
    // Applies one event (PumpEvents' work; tests feed synthetic events through it).
    void HandleEvent(const SDL_Event& e, World& world);
    bool closeRequested() const { return closeRequested_; }
    // Muted, the window still hears that it should close, but hands the world no keys,
    // pointers, pauses or sizes (a replay brings its own).
    void SetInputMuted(bool muted) { inputMuted_ = muted; }
    void Swap();

    int drawableWidth() const;
    int drawableHeight() const;
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // Vertical sync: on when the frame rate is left to the display.
    void SetVsync(bool on);

    // Sees every event first; return true to swallow it (the debug inspector).
    void SetEventHook(std::function<bool(const SDL_Event&)> hook) { hook_ = std::move(hook); }
    SDL_Window* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }

    // Device key mapping (SDL scancode to our Key; Key::None for keys the game does not use).
    static Key KeyFromScancode(int scancode);

private:
    void UpdateAxes(World& world);
    Vec2 ToScreen(float windowX, float windowY) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::shared_ptr<int> contextToken_; // the render system watches it to know the context lives
    bool closeRequested_ = false;
    bool inputMuted_ = false;
    bool fullscreen_ = false;
    bool paused_ = false;
    bool mouseDown_ = false;
    bool held_[int(Key::Count)] = {};
    World* pumpedWorld_ = nullptr; // the world whose input phase pumps this window
    std::function<bool(const SDL_Event&)> hook_;
};

} // namespace strat
