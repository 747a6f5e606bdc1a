#pragma once
// A parameterless event that content wires as a list of "Type.Method" calls and code adds
// handlers to: health controllers' reactions, pay zones, buttons and triggers. Template copies
// take the wired calls only; code handlers belong to the object that added them.
#include "engine/core/Action.h"
#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"

#include <vector>

namespace strat {

struct WiredEvent {
    std::vector<ActionCall> Calls;
    Event<> Listeners;

    WiredEvent() = default;
    WiredEvent(const WiredEvent& o) : Calls(o.Calls) {}
    WiredEvent& operator=(const WiredEvent& o) {
        if (this != &o) Calls = o.Calls;
        return *this;
    }
    // The wired calls in list order, then the code handlers.
    void Invoke();
    bool Empty() const { return Calls.empty() && Listeners.Empty(); }
};

// Stored as the bare list of calls.
template <>
struct FieldTraits<WiredEvent> {
    using Calls = std::vector<ActionCall>;
    static constexpr const char* kName = "event";
    static constexpr bool kHasRefs = true;
    static void Read(ReadContext& c, const Json& in, WiredEvent& v) {
        FieldTraits<Calls>::Read(c, in, v.Calls);
    }
    static void Write(Json& out, const WiredEvent& v) { FieldTraits<Calls>::Write(out, v.Calls); }
    static void VisitRefs(RefVisitor& vis, WiredEvent& v) { FieldTraits<Calls>::VisitRefs(vis, v.Calls); }
};

} // namespace strat
