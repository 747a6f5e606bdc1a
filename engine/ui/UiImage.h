#pragma once
// A coloured rectangle, optionally textured (an icon), filled in part by FillAmount.
#include "engine/ui/UiElement.h"

#include <string>

namespace strat {

enum class FillMethod { Horizontal, Vertical };
STRAT_ENUM_NAMES(FillMethod, "Horizontal", "Vertical")
enum class FillOrigin { Start, End }; // Start fills from the left (bottom), End from the right (top)
STRAT_ENUM_NAMES(FillOrigin, "Start", "End")

class UiImage final : public UiElement {
public:
    strat::Color Color{1, 1, 1, 1};
    std::string Texture;  // texture name (an icon); empty for plain colour
    float FillAmount = 1; // 0..1 of the rectangle shown
    strat::FillMethod FillMethod = strat::FillMethod::Horizontal;
    strat::FillOrigin FillOrigin = strat::FillOrigin::Start;

    void Reflect(Reflector& r) override {
        r("Color", Color)("Texture", Texture)("FillAmount", FillAmount)("FillMethod", FillMethod);
        r("FillOrigin", FillOrigin)("RaycastTarget", RaycastTarget);
    }
    void Populate(UiDrawContext& ctx) override;

private:
    const strat::Texture* texture_ = nullptr;
    std::string resolved_;
    bool resolvedOnce_ = false;
};

} // namespace strat
