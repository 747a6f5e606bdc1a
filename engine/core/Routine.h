#pragma once
// Timed routines on C++20 coroutines. A component starts one with StartRoutine(SomeRoutine());
// inside, `co_await WaitSeconds{1.5f}` and friends suspend it until the world resumes it at the
// matching moment of the frame.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace strat {

class World;
class Component;
using RoutineId = uint64_t;

enum class WaitKind : uint8_t {
    Ready,
    GameSeconds,
    RealSeconds,
    PhysicsTick,
    EndOfFrame,
    NextFrame,
    Child,
    Until
};

// Seconds of game time (follows the time scale).
struct WaitSeconds {
    float seconds;
};
// Seconds of real time (ignores the time scale).
struct WaitRealSeconds {
    float seconds;
};
struct WaitPhysicsTick {};
struct WaitEndOfFrame {};
struct NextFrame {};
// Resumes on the first frame (after the frame ticks) on which the predicate holds.
struct WaitUntil {
    std::function<bool()> predicate;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        World* world = nullptr;
        Component* owner = nullptr;
        RoutineId id = 0;
        RoutineId parent = 0;
        RoutineId child = 0;
        WaitKind wait = WaitKind::Ready;
        double until = 0;       // for second waits, in the clock of the wait
        int64_t sinceFrame = 0; // a wait never ends on the frame it began
        std::function<bool()> predicate;
        bool cancelled = false;
        bool running = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(WaitSeconds w);
        Suspend await_transform(WaitRealSeconds w);
        Suspend await_transform(WaitPhysicsTick);
        Suspend await_transform(WaitEndOfFrame);
        Suspend await_transform(NextFrame);
        Suspend await_transform(WaitUntil w);

        // `co_await OtherRoutine()`: runs the inner routine and resumes when it ends.
        struct ChildAwaiter {
            Handle child; // owned until handed to the world
            bool await_ready() const noexcept { return false; }
            bool await_suspend(Handle parent);
            void await_resume() const noexcept {}
        };
        ChildAwaiter await_transform(Routine&& r);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return bool(h_); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& r) {
    return ChildAwaiter{r.Release()};
}

} // namespace strat
