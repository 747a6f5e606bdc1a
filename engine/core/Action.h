#pragma once
// Named parameterless methods of component classes, so content files can wire a button (or any
// designer-set callback) to "Type.Method" on an object. Register with
// STRAT_REGISTER_ACTION(Type, Method) in the class's source file.
#include "engine/core/Reflect.h"

#include <string>
#include <string_view>

namespace strat {

class Component;
class SceneObject;

namespace actions {
using Fn = void (*)(Component&);
void Register(std::string_view type, std::string_view method, Fn fn);
Fn Find(std::string_view type, std::string_view method);
} // namespace actions

// One designer-set call: the method "Type.Method" on the component of that type on Target.
struct ActionCall {
    Ref<SceneObject> Target;
    std::string Method; // "Type.Method"
    void Reflect(Reflector& r) { r("Target", Target)("Method", Method); }
    // Calls it; false (with an error line) when the target or method is missing.
    bool Invoke() const;
};

// Read like a record, then checked once references are resolved: the target must carry the
// component and the method must exist, so a miswired button is a content fault, not a silent no-op.
template <>
struct FieldTraits<ActionCall> {
    static constexpr const char* kName = "action";
    static constexpr bool kHasRefs = true;
    static void Read(ReadContext& c, const Json& in, ActionCall& v);
    static void Write(Json& out, const ActionCall& v) {
        WriteFields(out, [&](Reflector& r) { const_cast<ActionCall&>(v).Reflect(r); });
    }
    static void VisitRefs(RefVisitor& vis, ActionCall& v) { vis.Visit(v.Target); }
};
// Why a call cannot run ("" when it can).
std::string ActionProblem(const ActionCall& call);

#define STRAT_REGISTER_ACTION(T, M)                                                                          \
    namespace {                                                                                              \
    const bool STRAT_CONCAT(strat_action_, __LINE__) = [] {                                                  \
        ::strat::actions::Register(#T, #M, [](::strat::Component& c) { static_cast<T&>(c).M(); });           \
        return true;                                                                                         \
    }();                                                                                                     \
    }

} // namespace strat
