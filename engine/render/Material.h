#pragma once
// The look of a renderer: colour, optional texture with tiling and offset, named float
// properties and a few switches. A plain record, so gameplay components can keep materials to
// swap in ("greenMaterial") and content lists them inline.
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <string>
#include <string_view>
#include <vector>

namespace strat {

struct FloatProperty {
    std::string Name;
    float Value = 0;
    void Reflect(Reflector& r) { r("Name", Name)("Value", Value); }
};

struct Material {
    strat::Color Color{1, 1, 1, 1};
    std::string Texture;      // texture name, empty for plain colour
    Vec2 TextureTiling{1, 1}; // repeats across the surface
    Vec2 TextureOffset{0, 0}; // in texture units; a scroll adds to it over time
    bool Transparent = false; // blends by Color.a and the texture's alpha, drawn after opaque
    bool Unlit = false;       // ignores the light (markers, road lines)
    bool DoubleSided = false; // draws back faces too (generated meshes of either winding)
    // A mark lying on a surface (a pay zone, a painted line): drawn after the opaque scene with
    // a depth offset toward the camera and no depth writes, so it sits at the surface's own
    // height without flickering. Blends like Transparent.
    bool Decal = false;
    std::vector<FloatProperty> Floats; // named properties; "_DissolveAmount" (0..1) dissolves

    // Adds the property when it is missing.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0) const;
    bool HasFloat(std::string_view name) const;

    // Listed flat into the owning renderer's fields.
    void Reflect(Reflector& r) {
        r("Color", Color)("Texture", Texture)("TextureTiling", TextureTiling)("TextureOffset", TextureOffset);
        r("Transparent", Transparent)("Unlit", Unlit)("DoubleSided", DoubleSided)("Decal", Decal);
        r("Floats", Floats);
    }
};

inline void Material::SetFloat(std::string_view name, float value) {
    for (FloatProperty& p : Floats)
        if (p.Name == name) {
            p.Value = value;
            return;
        }
    Floats.push_back({std::string(name), value});
}
inline float Material::GetFloat(std::string_view name, float fallback) const {
    for (const FloatProperty& p : Floats)
        if (p.Name == name) return p.Value;
    return fallback;
}
inline bool Material::HasFloat(std::string_view name) const {
    for (const FloatProperty& p : Floats)
        if (p.Name == name) return true;
    return false;
}

} // namespace strat
