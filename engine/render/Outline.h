#pragma once
// Highlight outline around the meshes of an object and its children; on while the component is
// enabled. Drawn as a stencil-masked rim of constant pixel width, visible only where the object
// itself is not hidden behind other geometry.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class MeshRenderer;

class Outline final : public Component {
public:
    strat::Color Color{1.0f, 0.85f, 0.25f, 1};
    float Width = 4; // pixels

    void Reflect(Reflector& r) override { r("Color", Color)("Width", Width); }
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    int listIndex_ = -1;
};

} // namespace strat
