/*
 * Fills a table of named colours from parsed JSON and looks them up by name. Load replaces the
 * whole table and reports bad entries one by one while keeping the good ones.
 */
#include "engine/core/Palette.h"

#include <nlohmann/json.hpp>

namespace strat {

void Palette::Load(const Json& in, const std::string& file, std::vector<LoadError>& errors) {
    // Cleared before the check, so a malformed document leaves an empty palette, not the old
    // colours.
    colors_.clear();
    auto fault = [&](std::string field, std::string message) {
        LoadError e;
        e.file = file;
        e.objectPath = "palette";
        e.field = std::move(field);
        e.message = std::move(message);
        errors.push_back(std::move(e));
    };
    if (!in.is_object() || !in.contains("colors") || !in["colors"].is_object()) {
        fault("colors", "expected { \"colors\": { \"name\": \"#rrggbb\", ... } }");
        return;
    }
    for (auto it = in["colors"].begin(); it != in["colors"].end(); ++it) {
        bool ok = false;
        const Color c = it->is_string() ? Color::FromHex(it->get<std::string>(), &ok) : Color{};
        // A value that is not a string leaves ok false. Names starting with '#' are refused
        // because they would look like hex colours.
        if (!ok || it.key().empty() || it.key()[0] == '#') {
            fault("colors." + it.key(), "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + it->dump());
            continue;
        }
        colors_[it.key()] = c;
    }
}

// The pointer leads into colors_, so it must not be kept across a Load.
const Color* Palette::Find(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? nullptr : &it->second;
}

} // namespace strat
