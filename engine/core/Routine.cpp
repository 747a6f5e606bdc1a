/*
 * Turns each co_await on a wait into a call to the world's BeginWait, made before the coroutine
 * suspends; the returned Suspend then hands control back to the resumer. The world pointer must be
 * set before the first resume, which the initial suspension leaves time for.
 */
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <exception>

namespace strat {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the exception in flight so the handlers below can sort it by type.
        throw;
    } catch (const std::exception& e) {
        log::Error("routine of {} stopped by an exception: {}", owner ? owner->typeName() : "?", e.what());
    } catch (...) { log::Error("routine of {} stopped by an exception", owner ? owner->typeName() : "?"); }
    cancelled = true;
}

// Even a wait of 0 seconds suspends, since Suspend is never ready.
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitSeconds w) {
    world->BeginWait(*this, WaitKind::GameSeconds, w.seconds);
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitRealSeconds w) {
    world->BeginWait(*this, WaitKind::RealSeconds, w.seconds);
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitPhysicsTick) {
    world->BeginWait(*this, WaitKind::PhysicsTick, 0);
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitEndOfFrame) {
    world->BeginWait(*this, WaitKind::EndOfFrame, 0);
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(NextFrame) {
    world->BeginWait(*this, WaitKind::NextFrame, 0);
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitUntil w) {
    // Kept in the promise because the parameter w does not outlive the wait.
    predicate = std::move(w.predicate);
    world->BeginWait(*this, WaitKind::Until, 0);
    return {};
}

bool Routine::promise_type::ChildAwaiter::await_suspend(Handle parent) {
    // The result decides the parent's fate: true leaves it suspended, false resumes it at once.
    return parent.promise().world->StartChildRoutine(parent, std::exchange(child, {}));
}

} // namespace strat
