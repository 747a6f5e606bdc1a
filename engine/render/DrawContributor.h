#pragma once
// Something outside the renderer that adds sprites to every frame (the UI). Contributors
// register with the render system and live as long as the world, as systems do.
#include "engine/render/DrawList.h"

namespace strat {

class TextureLibrary;

class IDrawContributor {
public:
    virtual ~IDrawContributor() = default;
    // Appends this frame's quads; world-space ones only when drawWorld (there is a camera).
    virtual void ContributeDraw(SpriteList& list, TextureLibrary& textures, bool drawWorld) = 0;
};

} // namespace strat
