#pragma once
// The layer table of the content folder (`layers.json`, docs/content.md): names for layer
// numbers and the pairs of layers that never touch. Scenes and templates name layers through
// it; the physics world starts every scene from its matrix (scene settings add to it).
#include "engine/core/Reflect.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace strat {

constexpr int kLayerCount = 32;

struct LayerTable {
    LayerTable() { touches.fill(~0u); }
    std::array<std::string, kLayerCount> names{}; // empty: unnamed; 0 is always "Default"
    std::array<uint32_t, kLayerCount> touches;    // bit b of touches[a]: layers a and b meet
    // The layer of that name ("Default" is 0), or -1.
    int Named(const std::string& name) const;
    // The layer a name or number in content stands for, or -1 with `error` set.
    int Resolve(const Json& v, std::string& error) const;
    void SetTouch(int a, int b, bool touch);
};

// Reads a list of layer pairs (an "ignore" list: [[a, b], ...], names or numbers 0..31), as
// layers.json and scene settings both write it. `layerNamed` maps a name to its layer (-1:
// unknown). Calls `pair` for each good entry and `fault` for each bad one, where `entry` is ""
// for the list itself or "[k]" for an item.
void ReadLayerPairs(const Json& list, const std::function<int(const std::string&)>& layerNamed,
                    const std::function<void(int a, int b)>& pair,
                    const std::function<void(const std::string& entry, const std::string& message)>& fault);

// Reads a parsed layers file into `out`. Each bad entry is an error naming `file` and the
// entry, and is skipped; the others still apply.
void ReadLayerTable(const Json& doc, const std::string& file, LayerTable& out,
                    std::vector<LoadError>& errors);

} // namespace strat
