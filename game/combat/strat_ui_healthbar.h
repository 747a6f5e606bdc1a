#pragma once
// The floating bar over one unit: slides toward the unit's health (up by 1 a second, down by 3),
// takes its colour from a gradient, hides after 1.2 s at full or 2 s without change, and
// switches itself off when the unit dies. Alive again, it switches itself back on.
//
// The squad-level label (LevelText, RedLevel, NormalLevel, PlrTrigg) belongs to the gathered
// squad; until that mode exists there is nothing to show in it.
#include "engine/core/World.h"
#include "engine/ui/Gradient.h"

namespace strat {

class Strat_HealthController;
class UiImage;
class UiSlider;
class UiText;

class strat_ui_healthbar : public Component {
public:
    static constexpr float kRisePerSecond = 1;
    static constexpr float kFallPerSecond = 3;
    static constexpr float kHideFullAfter = 1.2f;
    static constexpr float kHideStillAfter = 2;

    Ref<Strat_HealthController> Owner;
    Ref<UiSlider> Sldr;
    Gradient ColorGrad;
    Ref<UiImage> ColorableImg;
    Ref<SceneObject> BarPar;
    bool HideIfFull = true;
    bool HideIfInactive = true;
    float _hdTmr = 0;
    float _hdInactive = 0;
    float lastC = 0;
    Ref<UiText> LevelText;
    strat::Color RedLevel{1, 0.3f, 0.3f, 1};
    strat::Color NormalLevel{1, 1, 1, 1};
    Ref<Component> PlrTrigg; // the squad's gatherer, found on first use once the squad mode exists

    // Back as it started, at the owner's health: a unit back at full looks like a fresh one.
    void Rearm();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    float startHdTmr_ = 0, startHdInactive_ = 0, startLastC_ = 0; // the designer's, for the next life
};

} // namespace strat
