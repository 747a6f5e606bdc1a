#include "engine/core/Action.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <map>

namespace strat {
namespace actions {
namespace {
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

bool ActionCall::Invoke() const {
    SceneObject* target = Target.get();
    const size_t dot = Method.find('.');
    if (!target || dot == std::string::npos) {
        log::Error("action \"{}\" has no target", Method);
        return false;
    }
    const std::string_view type = std::string_view(Method).substr(0, dot);
    const std::string_view method = std::string_view(Method).substr(dot + 1);
    actions::Fn fn = actions::Find(type, method);
    for (const auto& c : target->components())
        if (fn && c->type().name == type && !c->destroyQueued()) {
            fn(*c);
            return true;
        }
    log::Error("action \"{}\": {} has no such component method", Method, target->Path());
    return false;
}
} // namespace strat
