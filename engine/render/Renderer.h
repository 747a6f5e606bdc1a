#pragma once
// Drawable components. A renderer draws while it is live (enabled and its object active), so
// switching a renderer off hides it. Gameplay finds "all drawable parts under an object" with
// GetComponentsInChildren<Renderer>.
#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <vector>

namespace strat {

struct Texture;
class RenderSystem;

class Renderer : public Component {
public:
    Material material;

    void SetFloat(std::string_view name, float value) { material.SetFloat(name, value); }
    float GetFloat(std::string_view name, float fallback = 0) const {
        return material.GetFloat(name, fallback);
    }

    void OnEnabled() override;
    void OnDisabled() override;

protected:
    // Index in the render system's list while live.
    friend class RenderSystem;
    int listIndex_ = -1;
    const Texture* texture_ = nullptr; // resolved from material.Texture
    std::string resolvedTexture_;
    bool textureResolved_ = false;
};

class MeshRenderer final : public Renderer {
public:
    // A primitive by name in content, or a generated mesh set from code; null draws nothing.
    std::shared_ptr<const strat::Mesh> Mesh = strat::Mesh::Primitive("cube");
    // Opaque lit meshes cast; unlit, transparent and decal ones never do.
    bool CastShadows = true;

    void SetMesh(std::shared_ptr<const strat::Mesh> m) { Mesh = std::move(m); }
    void Reflect(Reflector& r) override {
        r("Mesh", Mesh)("CastShadows", CastShadows);
        material.Reflect(r);
    }
};

enum class LineAlignment { View, Ground };
STRAT_ENUM_NAMES(LineAlignment, "View", "Ground")

// A strip through Points with a width. The texture runs once along the whole line (times the
// tiling), so scrolling TextureOffset.x moves a pattern along it.
class LineRenderer final : public Renderer {
public:
    LineRenderer() { material.Unlit = true; }
    std::vector<Vec3> Points; // world positions, or local to the object when !WorldSpace
    bool WorldSpace = true;
    float Width = 0.2f;                            // world units
    LineAlignment Alignment = LineAlignment::View; // faces the camera, or lies flat (normal +Y)

    void SetPositions(std::vector<Vec3> p) { Points = std::move(p); }
    size_t positionCount() const { return Points.size(); }
    void Reflect(Reflector& r) override {
        r("Points", Points)("WorldSpace", WorldSpace)("Width", Width)("Alignment", Alignment);
        material.Reflect(r);
    }
};

} // namespace strat
