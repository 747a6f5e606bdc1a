#pragma once
// The capture bar of a capture zone: shown while the zone has progress, hidden one second of
// game time after it drops to 0 (paused, it simply waits).
#include "engine/core/World.h"

namespace strat {

class ICaptureProgress;
class UiSlider;

class Strat_ui_CapWidget : public Component {
public:
    Ref<ICaptureProgress> Cap; // a Strat_CapPoint; may be empty: the widget stays as it is
    Ref<SceneObject> WidgetRoot;
    Ref<UiSlider> Slider;
    float _cd = 0; // seconds left before hiding

    void Reflect(Reflector& r) override;
    void OnTick() override;
};

} // namespace strat
