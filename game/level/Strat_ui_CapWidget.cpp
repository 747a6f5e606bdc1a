#include "game/level/Strat_ui_CapWidget.h"

#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "game/level/ICaptureProgress.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_ui_CapWidget)

void Strat_ui_CapWidget::Reflect(Reflector& r) {
    r("Cap", Cap)("WidgetRoot", WidgetRoot)("Slider", Slider)("_cd", _cd);
}

// The hide delay counts down once per frame by that frame's time: a loop "while _cd >= 0"
// would never end at time scale 0.
void Strat_ui_CapWidget::OnTick() {
    const ICaptureProgress* cap = Cap.get();
    if (!cap) return;
    const float progress = cap->CaptureProgress();
    if (Slider) Slider->Value = progress;
    if (progress > 0) {
        if (WidgetRoot) WidgetRoot->SetActive(true);
        _cd = 1;
    } else if (_cd >= 0) {
        _cd -= world().time().deltaTime;
        if (_cd <= 0 && WidgetRoot) WidgetRoot->SetActive(false);
    }
}

} // namespace strat
