/*
 * Turns the saved captures and the current region's wave share into one target value, which the
 * tick then moves the fill towards. A refresh sets the target at once and colours the markers
 * afterwards in a timed routine, so the bar is already moving while they change. The start runs
 * the same routine with no waves done.
 */
#include "game/level/Strat_UIConditionSlider.h"

#include "engine/core/Math.h"
#include "engine/ui/UiImage.h"
#include "game/level/Strat_conditionSliderPoint.h"
#include "game/meta/PlayerData.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_UIConditionSlider)

void Strat_UIConditionSlider::Reflect(Reflector& r) {
    r("regionsCount", regionsCount, {0, 1000})("sliderImage", sliderImage);
    r("targetSliderValue", targetSliderValue)("points", points);
}

void Strat_UIConditionSlider::OnStart() {
    for (const Ref<Strat_conditionSliderPoint>& p : points)
        if (p) {
            // All markers are reset and hidden first, including any beyond regionsCount; the next
            // loop shows those in use.
            p->SetEnemy();
            p->object().SetActive(false);
        }
    // A negative regionsCount becomes 0 before the cast, which would otherwise make it a huge
    // number.
    const size_t shown = std::min(points.size(), size_t(std::max(regionsCount, 0)));
    for (size_t i = 0; i < shown; ++i)
        if (points[i]) points[i]->object().SetActive(true);
    StartRoutine(RefreshSliderCor(0));
}

void Strat_UIConditionSlider::OnTick() {
    UiImage* fill = sliderImage.get();
    if (fill && fill->FillAmount != targetSliderValue)
        fill->FillAmount = math::MoveTowards(fill->FillAmount, targetSliderValue, world().time().deltaTime);
}

void Strat_UIConditionSlider::RefreshSlider(float wavesValue) { StartRoutine(RefreshSliderCor(wavesValue)); }

int Strat_UIConditionSlider::CapturedCount() const {
    const PlayerData* d = PlayerData::CurrentData(world());
    // Widened before adding 1, so the largest int cannot overflow. Without player data nothing
    // counts as captured.
    const long long saved = d ? static_cast<long long>(d->lastCompletedRegion) + 1 : 0;
    long long c = std::clamp<long long>(saved, 0, regionsCount);
    // With 3 regions, lastCompletedRegion 1 gives 2, while 2 gives 3 and is raised to 4, which
    // fills the last share of the bar too.
    if (c == regionsCount) c = regionsCount + 1;
    return int(c);
}

Routine Strat_UIConditionSlider::RefreshSliderCor(float wavesValue) {
    const int c = CapturedCount();
    const float share = 1.0f / float(regionsCount + 1);
    // With 3 regions a share is 0.25; one capture and half the waves give 0.25 + 0.125 - 0.025 =
    // 0.35.
    targetSliderValue = float(c) * share + (wavesValue * share - 0.025f);
    const int marked = std::min(c, int(points.size()));
    for (int i = 0; i < marked; ++i) {
        co_await WaitSeconds{0.2f};
        if (points[size_t(i)]) points[size_t(i)]->SetPlayer();
    }
}

} // namespace strat
