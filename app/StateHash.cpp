/*
 * Feeds the world's clock, scene name and live objects into one running 64-bit hash. Each byte
 * changes the state that the next one is mixed into, so the order of the calls matters as much as
 * the values.
 */
#include "app/StateHash.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <cstring>
#include <string_view>

namespace strat::app {

namespace {

// 64-bit FNV-1a.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <class T>
    void Value(const T& v) {
        // Hashes the raw bytes, so T must have no padding, whose content is not fixed.
        Bytes(&v, sizeof v);
    }
    void Text(std::string_view s) {
        Bytes(s.data(), s.size());
        // The closing zero keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise
        // give the same bytes.
        Value(uint8_t(0));
    }
};

} // namespace

uint64_t StateHash(const World& world) {
    Hasher h;
    h.Value(world.time().frameCount);
    h.Value(world.time().time);
    h.Text(world.activeSceneName());
    world.ForEachObject([&](const SceneObject& o) {
        if (o.isTemplate() || o.destroyQueued()) return;
        h.Text(o.name());
        h.Value(uint8_t(o.activeSelf()));
        const Vec3 p = o.localPosition();
        const Quat q = o.localRotation();
        h.Value(p.x), h.Value(p.y), h.Value(p.z);
        h.Value(q.x), h.Value(q.y), h.Value(q.z), h.Value(q.w);
        for (const auto& c : o.components()) h.Value(uint8_t(c->enabled()));
    });
    return h.h;
}

} // namespace strat::app
