/*
 * Opens an SDL window with an OpenGL 3.3 core context and turns SDL events into a world's key
 * states, axes, UI pointers and pause notices. Open comes first, then Attach lends the context to
 * the render system. Events come in through PumpEvents, called directly or by the pump that
 * PumpDuringInput installs, and go one by one to HandleEvent. Key, mouse and pause state is
 * remembered between events, because a single event does not tell whether the opposite key is down
 * or a drag is under way.
 */
#include "engine/platform/Window.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

#include <SDL.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// SDL's X11 driver starts D-Bus, which keeps a block it never frees; that is not ours to fix,
// and sanitized windowed runs should still end cleanly.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace strat {

Window::Window() = default;
Window::~Window() { Close(); }

// The three ranges need Key's letters, digits 1 to 9 and function keys to be consecutive and in
// SDL's order: SDL_SCANCODE_C is A + 2, so it becomes Key::A + 2. SDL puts 0 after 9, hence its
// own case. Scancodes are physical positions, so WASD keeps its shape on other keyboard layouts.
Key Window::KeyFromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(int(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    case SDL_SCANCODE_0:
        return Key::Num0;
    case SDL_SCANCODE_LEFT:
        return Key::Left;
    case SDL_SCANCODE_RIGHT:
        return Key::Right;
    case SDL_SCANCODE_UP:
        return Key::Up;
    case SDL_SCANCODE_DOWN:
        return Key::Down;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_RETURN:
        return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftCtrl;
    default:
        return Key::None;
    }
}

// Each failure goes through fail, which closes whatever was already built. The SDL error is copied
// into the reason before Close makes further SDL calls.
bool Window::Open(const WindowOptions& o, std::string* error) {
    Close();
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        Close();
        return false;
    };
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // A hidden window only needs a context: the offscreen (EGL) driver needs no display.
        if (o.hidden && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            const std::string first = SDL_GetError();
            // A visible window must not fall back to the offscreen driver: it would open where
            // nobody can see it.
            if (!o.hidden) return fail("no display (" + first + "); run with --headless");
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return fail(std::string("video could not start: ") + SDL_GetError());
        }
    }
    // The GL driver stays loaded for the rest of the process: loading it costs, and what it
    // allocates stays reachable instead of turning into leak reports once it unloads.
    static const bool driverLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    // The static keeps the first result for the whole process, so a failed load is not retried by
    // a later Open.
    if (!driverLoaded) return fail(std::string("no OpenGL library: ") + SDL_GetError());
    // These must be set before the window is created, since SDL chooses its pixel format from
    // them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                               o.height, flags);
    if (!window_) return fail(std::string("window could not open: ") + SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window_, context_);
    // The interval belongs to the context, so SetVsync has to be called again after each Open.
    SDL_GL_SetSwapInterval(0);
    // Only the token's lifetime matters, not its value; each context gets a new one.
    contextToken_ = std::make_shared<int>(1);
    closeRequested_ = false;
    return true;
}

// Order matters: the pump goes first because its lambda holds this window, the token expires
// before the context is deleted, and the context goes before its window. Every handle is nulled,
// so a second call does nothing.
void Window::Close() {
    if (pumpedWorld_) pumpedWorld_->input().SetDevicePump(nullptr);
    pumpedWorld_ = nullptr;
    contextToken_.reset(); // the render system stops touching GL from here on
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // Video stays up with the driver (see Open).
}

bool Window::Attach(World& world) {
    if (!isOpen()) return false;
    RenderSystem& rs = world.System<RenderSystem>();
    rs.SetScreenSize(drawableWidth(), drawableHeight());
    return rs.AttachGl(contextToken_);
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}
int Window::drawableHeight() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::SetFullscreen(bool on) {
    if (!window_) return;
    // The flag changes only when SDL accepts the switch, so the next toggle starts from the real
    // state.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::SetVsync(bool on) {
    if (context_) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

Vec2 Window::ToScreen(float x, float y) const {
    // Window points to drawable pixels (high-DPI), and SDL's top-left origin to bottom-left.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // With a 540x960 window and a 1080x1920 drawable both scales are 2, so (100, 60) becomes (200,
    // 1920 - 120) = (200, 1800). A zero window size falls back to a scale of 1.
    const float sx = ww > 0 ? float(drawableWidth()) / float(ww) : 1;
    const float sy = wh > 0 ? float(drawableHeight()) / float(wh) : 1;
    return {x * sx, float(drawableHeight()) - y * sy};
}

void Window::UpdateAxes(World& world) {
    // Each pair is merged before subtracting: Right and D together still give 1, and releasing one
    // of them keeps it there. Opposite directions cancel to 0.
    auto held = [&](Key a, Key b) { return held_[int(a)] || held_[int(b)]; };
    const float h = float(held(Key::Right, Key::D)) - float(held(Key::Left, Key::A));
    const float v = float(held(Key::Up, Key::W)) - float(held(Key::Down, Key::S));
    world.input().SetDeviceAxis("Horizontal", h);
    world.input().SetDeviceAxis("Vertical", v);
}

void Window::HandleEvent(const SDL_Event& e, World& world) {
    if (hook_ && hook_(e)) return;
    // The hook has already run by now, so it sees events even when muted, and one it swallows
    // cannot request a close.
    if (inputMuted_) {
        if (e.type == SDL_QUIT || e.type == SDL_APP_TERMINATING ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
            closeRequested_ = true;
        return;
    }
    const RenderSystem& rs = world.System<RenderSystem>();
    // Without a window there is no point-to-pixel scale, so event coordinates count as pixels of
    // the render system's screen and only y is flipped.
    auto screenPoint = [&](float x, float y) {
        return window_ ? ToScreen(x, y) : Vec2(x, float(rs.screenHeight()) - y);
    };
    // Minimising can bring both a minimised and a focus-lost event; the world is notified only
    // when the state really changes.
    auto pause = [&](bool p) {
        if (paused_ == p) return;
        paused_ = p;
        world.NotifyPause(p);
    };
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        closeRequested_ = true;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        pause(true);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        pause(false);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closeRequested_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            pause(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            pause(false);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // Repeats are ignored so that holding the keys does not flip the mode back and forth. The
        // press is not consumed: Alt+Enter still reaches the world as Enter.
        if (down && !e.key.repeat &&
            (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
             (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            SetFullscreen(!fullscreen_);
        const Key k = KeyFromScancode(e.key.keysym.scancode);
        if (k == Key::None) break;
        held_[int(k)] = down;
        world.input().SetKey(k, down);
        UpdateAxes(world);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            break; // touches come as fingers
        // Kept because motion events pass it on, which is what makes a move with the button held a
        // drag.
        mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        world.System<UiSystem>().InjectPointer(0, screenPoint(float(e.button.x), float(e.button.y)),
                                               mouseDown_);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        world.System<UiSystem>().InjectPointer(0, screenPoint(float(e.motion.x), float(e.motion.y)),
                                               mouseDown_);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are 0..1 of the window, top-left origin.
        const float w = window_ ? float(drawableWidth()) : float(rs.screenWidth());
        const float h = window_ ? float(drawableHeight()) : float(rs.screenHeight());
        // Pointer 0 is the mouse, so fingers start at 1. The modulo fits SDL's 64-bit id into an
        // int: finger 0 becomes 1, finger 2000003 becomes 4.
        const int id = 1 + int(uint64_t(e.tfinger.fingerId) % 1000000u);
        world.System<UiSystem>().InjectPointer(id, {e.tfinger.x * w, (1 - e.tfinger.y) * h},
                                               e.type != SDL_FINGERUP);
        break;
    }
    default:
        break;
    }
}

void Window::PumpDuringInput(World& world) {
    // One world at a time is pumped; moving to another first removes the old one's pump, which
    // would otherwise keep draining the same events into it.
    if (pumpedWorld_ && pumpedWorld_ != &world) pumpedWorld_->input().SetDevicePump(nullptr);
    pumpedWorld_ = &world;
    world.input().SetDevicePump([this, &world] { PumpEvents(world); });
}

void Window::PumpEvents(World& world) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, world);
    // Checked after the queue is drained, so several resizes in one pump cause a single
    // SetScreenSize. A zero size is skipped and the last usable one stays.
    if (window_ && !inputMuted_) {
        RenderSystem& rs = world.System<RenderSystem>();
        const int w = drawableWidth(), h = drawableHeight();
        if (w > 0 && h > 0 && (w != rs.screenWidth() || h != rs.screenHeight())) rs.SetScreenSize(w, h);
    }
}

} // namespace strat
