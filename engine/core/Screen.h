#pragma once
// The size of the surface the world is shown on, in pixels. The window (or a headless run)
// sets it; cameras and screen-space canvases read it, so neither needs the renderer.
#include "engine/core/Math.h"
#include "engine/core/World.h"

#include <algorithm>

namespace strat {

class Screen final : public WorldSystem {
public:
    void SetSize(int width, int height) {
        width_ = std::max(1, width);
        height_ = std::max(1, height);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {float(width_), float(height_)}; }

private:
    int width_ = 540, height_ = 960;
};

} // namespace strat
