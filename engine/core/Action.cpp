/*
 * Keeps a process-wide table from "Type.Method" to a plain function, filled by static
 * initialisers, and checks or runs designer-set calls against it. Reading an ActionCall only
 * queues its check, because the target reference is resolved later. Invoke repeats the lookups at
 * each call, so it also copes with components that went away since.
 */
#include "engine/core/Action.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <map>
#include <nlohmann/json.hpp>

namespace strat {
namespace actions {
namespace {
// A function-local static is built on first use, so registrations from other source files work
// whatever order their initialisers run in.
std::map<std::string, Fn, std::less<>>& Table() {
    static std::map<std::string, Fn, std::less<>> t;
    return t;
}
} // namespace
void Register(std::string_view type, std::string_view method, Fn fn) {
    Table()[std::string(type) + "." + std::string(method)] = fn;
}
Fn Find(std::string_view type, std::string_view method) {
    auto it = Table().find(std::string(type) + "." + std::string(method));
    return it == Table().end() ? nullptr : it->second;
}
} // namespace actions

std::string ActionProblem(const ActionCall& call) {
    SceneObject* target = call.Target.get();
    const size_t dot = call.Method.find('.');
    if (dot == std::string::npos) return "\"" + call.Method + "\" is not \"Type.Method\"";
    if (!target) return "no target";
    const std::string_view type = std::string_view(call.Method).substr(0, dot);
    if (!actions::Find(type, std::string_view(call.Method).substr(dot + 1)))
        return "\"" + call.Method + "\" is not a known method";
    for (const auto& c : target->components())
        if (c->type().name == type) return {};
    return target->Path() + " has no " + std::string(type);
}

void FieldTraits<ActionCall>::Read(ReadContext& c, const Json& in, ActionCall& v) {
    if (!in.is_object()) {
        c.Error("expected { \"Target\": path, \"Method\": \"Type.Method\" }, got " + in.dump().substr(0, 60));
        return;
    }
    c.ReadFields(in, [&](Reflector& r) { v.Reflect(r); });
    if (!c.checks) return;
    // Copied by value into the check below, which runs after this read has returned.
    LoadError where = c.Where();
    ActionCall* call = &v; // lives in a component or a list sized before reading
    c.checks->push_back([where, call](std::vector<LoadError>& errors) {
        if (std::string problem = ActionProblem(*call); !problem.empty()) {
            LoadError e = where;
            e.message = "action " + problem;
            errors.push_back(e);
        }
    });
}

bool ActionCall::Invoke() const {
    SceneObject* target = Target.get();
    const size_t dot = Method.find('.');
    if (!target || dot == std::string::npos) {
        log::Error("action \"{}\" has no target", Method);
        return false;
    }
    // Splits at the first dot: "Door.Open" has dot = 4, giving type "Door" and method "Open".
    const std::string_view type = std::string_view(Method).substr(0, dot);
    const std::string_view method = std::string_view(Method).substr(dot + 1);
    actions::Fn fn = actions::Find(type, method);
    // The first component whose class name matches exactly and is not queued for destruction gets
    // the call. Returning straight after it matters: the method may change this component list,
    // and the loop must not go on over it.
    for (const auto& c : target->components())
        if (fn && c->type().name == type && !c->destroyQueued()) {
            fn(*c);
            return true;
        }
    log::Error("action \"{}\": {} has no such component method", Method, target->Path());
    return false;
}
} // namespace strat
