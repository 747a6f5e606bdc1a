#pragma once
// A colour gradient over 0..1, and a component that colours an image by its fill amount (a
// health bar going from red to green).
#include "engine/core/Math.h"
#include "engine/ui/UiElement.h"

#include <vector>

namespace strat {

class UiImage;

struct GradientKey {
    float Time = 0; // 0..1
    strat::Color Color{1, 1, 1, 1};
    void Reflect(Reflector& r) { r("Time", Time)("Color", Color); }
};

struct Gradient {
    std::vector<GradientKey> Keys; // any order
    // Linear between the neighbouring keys, the end keys' colour beyond them; white when empty.
    strat::Color Evaluate(float t) const;
    void Reflect(Reflector& r) { r("Keys", Keys); }
};

class UiGradient final : public Component, public IUiSync {
public:
    strat::Gradient Gradient;
    Ref<UiImage> Target; // empty: the image on this object

    void Reflect(Reflector& r) override { r("Gradient", Gradient)("Target", Target); }
    strat::Color Evaluate(float t) const { return Gradient.Evaluate(t); }
    void UiSync() override;
};

} // namespace strat
