#pragma once
// The level's progress bar over its regions: one marker per region, turned to the player's look
// as regions are captured, and a fill that runs (one full bar per second) to the captured share
// plus the share of the current region's waves.
#include "engine/core/World.h"

#include <vector>

namespace strat {

class UiImage;
class Strat_conditionSliderPoint;

class Strat_UIConditionSlider : public Component {
public:
    int regionsCount = 3; // regions of the level
    Ref<UiImage> sliderImage;
    float targetSliderValue = 0;
    // At least regionsCount + 1 markers; the first regionsCount are shown.
    std::vector<Ref<Strat_conditionSliderPoint>> points;

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;

    void RefreshSlider(float wavesValue);
    // Sets the target from the saved captures and the waves done in the current region
    // (0..1), then gives the captured regions' markers the player's look, one every 0.2 s.
    Routine RefreshSliderCor(float wavesValue);
    // Regions captured as the slider counts them: the saved lastCompletedRegion + 1, clamped to
    // what the level holds (a record from another level may name any region), and one past the
    // last when all are taken.
    int CapturedCount() const;
};

} // namespace strat
