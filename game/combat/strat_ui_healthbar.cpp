/*
 * Moves the slider toward the owner's clamped health fraction on every tick. The value read before
 * that move feeds the gradient, both hide timers and lastC, so these trail the slider by one tick.
 * OnStart keeps the starting timers and hooks Rearm to the owner's revive event, which restores
 * them and switches the object back on.
 */
#include "game/combat/strat_ui_healthbar.h"

#include "engine/core/ComponentType.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/combat/Strat_HealthController.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(strat_ui_healthbar)

void strat_ui_healthbar::Reflect(Reflector& r) {
    r("Owner", Owner)("Sldr", Sldr)("ColorGrad", ColorGrad)("ColorableImg", ColorableImg)("BarPar", BarPar);
    r("HideIfFull", HideIfFull)("HideIfInactive", HideIfInactive)("_hdTmr", _hdTmr)("_hdInactive",
                                                                                    _hdInactive);
    r("lastC", lastC)("LevelText", LevelText);
    r("RedLevel", RedLevel)("NormalLevel", NormalLevel);
}

void strat_ui_healthbar::CheckContent(std::vector<FieldFault>& faults) const {
    // Owner is left out: the bar template is placed over a unit that sets it.
    if (!Sldr) faults.push_back({"Sldr", "a health bar needs its slider"});
    if (!BarPar) faults.push_back({"BarPar", "a health bar needs the object it shows and hides"});
}

void strat_ui_healthbar::OnStart() {
    // OnTick overwrites these three fields, so Rearm needs copies of what they held at the start.
    startHdTmr_ = _hdTmr;
    startHdInactive_ = _hdInactive;
    startLastC_ = lastC;
    // Added here, but heard while the bar is switched off too: that is when a revive finds it.
    if (Strat_HealthController* hc = Owner.get()) {
        // The callback holds a Ref, not a raw this, so a revive that comes after the bar is gone
        // finds null and does nothing.
        Ref<strat_ui_healthbar> self(this);
        hc->OnRevive.Add([self] {
            if (strat_ui_healthbar* s = self.get()) s->Rearm();
        });
    }
}

void strat_ui_healthbar::Rearm() {
    _hdTmr = startHdTmr_;
    _hdInactive = startHdInactive_;
    lastC = startLastC_;
    // Set at once, not slid: at 1 per second a bar left at 0 would take a full second to fill.
    if (UiSlider* slider = Sldr.get())
        if (const Strat_HealthController* hc = Owner.get())
            slider->SetValue(std::clamp(hc->PercentHealth(), 0.0f, 1.0f));
    object().SetActive(true);
}

void strat_ui_healthbar::OnTick() {
    const Strat_HealthController* hc = Owner.get();
    UiSlider* slider = Sldr.get();
    if (!hc || !slider) return;
    const float dt = world().time().deltaTime;
    const float f = hc->PercentHealth();
    if (f <= 0) object().SetActive(false); // the rest of this frame still runs

    const float v = slider->Value;
    const float target = std::clamp(f, 0.0f, 1.0f);
    // With dt 0.1, a bar at 0.5 rises to 0.6 or falls to 0.2. Within one step it lands exactly on
    // the target, which lets the exact comparisons v >= 1 and v == lastC below come true.
    const float step = (target > v ? kRisePerSecond : kFallPerSecond) * dt;
    slider->SetValue(std::abs(target - v) <= step ? target : v + (target > v ? step : -step));

    if (UiImage* img = ColorableImg.get()) img->Color = ColorGrad.Evaluate(v);
    _hdTmr = v >= 1 ? _hdTmr + dt : 0;
    _hdInactive = v == lastC ? _hdInactive + dt : 0;
    const bool hide =
        (_hdTmr > kHideFullAfter && HideIfFull) || (_hdInactive > kHideStillAfter && HideIfInactive);
    if (SceneObject* bar = BarPar.get()) bar->SetActive(!hide);
    lastC = v;
}

} // namespace strat
