/*
 * Reads the table that names layers and lists the pairs that must not touch, and answers lookups
 * in it. ReadLayerTable fills in the names first, then passes the "ignore" list to ReadLayerPairs,
 * which turns both sides into numbers and hands them to SetTouch. Faulty entries are reported and
 * skipped, so the valid ones still take effect.
 */
#include "engine/core/Layers.h"

#include <nlohmann/json.hpp>

namespace strat {

namespace {
LoadError Fault(const std::string& file, std::string entry, std::string message) {
    LoadError e;
    e.file = file;
    e.objectPath = std::move(entry);
    e.message = std::move(message);
    return e;
}

// A layer number from JSON, checked before any conversion: 3e9 or 1.5 must not become a layer.
bool LayerNumber(const Json& v, int& out) {
    if (!v.is_number_integer()) return false;
    // Compared at full width before the cast: 4294967299 cut to 32 bits would pass as layer 3.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u >= uint64_t(kLayerCount)) return false;
        out = int(u);
        return true;
    }
    const auto i = v.get<int64_t>();
    if (i < 0 || i >= kLayerCount) return false;
    out = int(i);
    return true;
}

// A layer by number or by name, or -1 with `error` set.
int ResolveLayer(const Json& v, const std::function<int(const std::string&)>& layerNamed,
                 std::string& error) {
    int n = -1;
    if (LayerNumber(v, n)) return n;
    // A string is looked up as a name even if it holds digits, so "3" does not mean layer 3.
    if (v.is_string()) {
        const auto& name = v.get_ref<const std::string&>();
        if (const int l = layerNamed(name); l >= 0) return l;
        error = "unknown layer \"" + name + "\"";
        return -1;
    }
    error = "expected a layer name or a number 0..31, got " + v.dump();
    return -1;
}
} // namespace

// ReadLayerTable stores no name for layer 0, so "Default" is answered by rule and the search
// starts at 1.
int LayerTable::Named(const std::string& name) const {
    if (name == "Default") return 0;
    for (int l = 1; l < kLayerCount; ++l)
        if (names[size_t(l)] == name) return l;
    return -1;
}

int LayerTable::Resolve(const Json& v, std::string& error) const {
    return ResolveLayer(
        v, [this](const std::string& name) { return Named(name); }, error);
}

// Reads a list such as [["Ground", 3], [4, 5]], calling pair for a valid entry and fault for a bad
// one, and goes on after a fault. What a pair means is left to the callback.
void ReadLayerPairs(const Json& list, const std::function<int(const std::string&)>& layerNamed,
                    const std::function<void(int a, int b)>& pair,
                    const std::function<void(const std::string& entry, const std::string& message)>& fault) {
    if (!list.is_array()) {
        fault("", "expected a list of layer pairs, got " + list.dump());
        return;
    }
    for (size_t k = 0; k < list.size(); ++k) {
        const std::string entry = "[" + std::to_string(k) + "]";
        const Json& p = list[k];
        if (!p.is_array() || p.size() != 2) {
            fault(entry, "expected a pair of layers, got " + p.dump());
            continue;
        }
        std::string error;
        const int a = ResolveLayer(p[0], layerNamed, error);
        // The second side is resolved only if the first was good, so a bad pair gives one fault,
        // about its first problem.
        const int b = a >= 0 ? ResolveLayer(p[1], layerNamed, error) : -1;
        if (b < 0)
            fault(entry, error);
        else
            pair(a, b);
    }
}

// Keeps the table symmetric: SetTouch(2, 5, false) clears bit 5 of touches[2] and bit 2 of
// touches[5]. Equal numbers address the same bit twice. Numbers out of range are ignored, since
// they would index outside the table and make the shift undefined.
void LayerTable::SetTouch(int a, int b, bool touch) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    if (touch) {
        touches[size_t(a)] |= 1u << b;
        touches[size_t(b)] |= 1u << a;
    } else {
        touches[size_t(a)] &= ~(1u << b);
        touches[size_t(b)] &= ~(1u << a);
    }
}

void ReadLayerTable(const Json& doc, const std::string& file, LayerTable& out,
                    std::vector<LoadError>& errors) {
    if (!doc.is_object()) {
        errors.push_back(Fault(file, "", "expected an object with \"layers\" and \"ignore\""));
        return;
    }
    if (doc.contains("layers")) {
        const Json& layers = doc["layers"];
        if (!layers.is_object()) {
            errors.push_back(Fault(file, "layers", "expected { \"name\": number }, got " + layers.dump()));
        } else {
            for (auto it = layers.begin(); it != layers.end(); ++it) {
                const std::string entry = "layers." + it.key();
                int n = -1;
                if (!LayerNumber(it.value(), n)) {
                    errors.push_back(
                        Fault(file, entry, "expected a layer number 1..31, got " + it.value().dump()));
                } else if (it.key().empty()) {
                    errors.push_back(Fault(file, entry, "a layer needs a name"));
                } else if (n == 0 || it.key() == "Default") {
                    // "Default": 0 is accepted and needs no storing, while "Default": 4 and
                    // "Ground": 0 are both faults.
                    if (n != 0 || it.key() != "Default")
                        errors.push_back(Fault(file, entry, "layer 0 is \"Default\" and only it"));
                } else if (!out.names[size_t(n)].empty()) {
                    // The first name met for a number stays; a later one is reported and dropped.
                    errors.push_back(Fault(file, entry,
                                           "layer " + std::to_string(n) + " is named \"" +
                                               out.names[size_t(n)] + "\" already"));
                } else {
                    out.names[size_t(n)] = it.key();
                }
            }
        }
    }
    // Must come after the names, because the pairs are looked up through out.Named.
    if (doc.contains("ignore"))
        ReadLayerPairs(
            doc["ignore"], [&out](const std::string& name) { return out.Named(name); },
            [&out](int a, int b) { out.SetTouch(a, b, false); },
            [&](const std::string& entry, const std::string& message) {
                // The third pair has the entry "[2]", so its fault is placed at "ignore[2]".
                errors.push_back(Fault(file, "ignore" + entry, message));
            });
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "layers" && it.key() != "ignore")
            errors.push_back(Fault(file, it.key(), "unknown key (expected layers, ignore)"));
}

} // namespace strat
