#pragma once
// The game's named colours (content/palette.json): team colours, ground, props, coins, UI.
// Content colour fields may name an entry instead of giving "#rrggbb", so a change of the
// palette recolours every template and screen at once.
//   { "colors": { "team0": "#2f7bff", "uiPanel": "#1f2a44e6", ... } }
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

class Palette {
public:
    // Replaces the entries with those of a palette file; faults name the file and the entry,
    // and a faulty entry is left out.
    void Load(const Json& in, const std::string& file, std::vector<LoadError>& errors);
    // Null when there is no entry of that name.
    const Color* Find(std::string_view name) const;
    size_t size() const { return colors_.size(); }

private:
    std::map<std::string, Color, std::less<>> colors_;
};

} // namespace strat
