/*
 * Finds the two keys around a time in one pass over the unsorted list and blends them; the sync
 * step writes the result into the image whose own fill amount chose it.
 */
#include "engine/ui/Gradient.h"

#include "engine/core/ComponentType.h"

#include "engine/ui/UiImage.h"

namespace strat {

Color Gradient::Evaluate(float t) const {
    if (Keys.empty()) return {};
    const GradientKey* below = nullptr;
    const GradientKey* above = nullptr;
    for (const GradientKey& k : Keys) {
        // On equal times the last listed key wins here and the first listed one wins for above, so
        // two keys at one time make a hard step.
        if (k.Time <= t && (!below || k.Time >= below->Time)) below = &k;
        if (k.Time >= t && (!above || k.Time < above->Time)) above = &k;
    }
    if (!below) return above->Color;
    if (!above) return below->Color;
    if (above->Time <= below->Time) return below->Color;
    // Keys at 0.2 and 0.6 with t 0.3 give a weight of 0.25.
    return Color::Lerp(below->Color, above->Color, (t - below->Time) / (above->Time - below->Time));
}

void UiGradient::UiSync() {
    UiImage* img = Target.get();
    if (!img) img = GetComponent<UiImage>();
    if (img) img->Color = Gradient.Evaluate(img->FillAmount);
}

STRAT_REGISTER_COMPONENT(UiGradient)

} // namespace strat
