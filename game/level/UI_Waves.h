#pragma once
// The wave panel: kills of the running wave, or the countdown to the next one, and the wave
// number, read from the level's current wave system each frame. Without a live wave system (a
// region not started yet) it shows the between-waves panel. Texts are written only when what
// they show changes.
#include "engine/core/World.h"

#include <string>

namespace strat {

class UiImage;
class UiSlider;
class UiText;

class UI_Waves : public Component {
public:
    Ref<SceneObject> Prep;       // the between-waves panel
    Ref<SceneObject> WaveActive; // the in-wave panel
    Ref<UiText> WvNum;
    Ref<UiText> AliveNum;
    Ref<UiText> TimerText;
    Ref<UiSlider> KillsSlider; // may be empty
    Ref<UiSlider> TimerSlider; // may be empty
    Ref<UiImage> KillsImg;     // may be empty
    Ref<UiImage> TimerImg;     // may be empty

    void Reflect(Reflector& r) override;
    void OnTick() override;

private:
    void ShowPanels(bool wave);
    int shownKills_ = -1, shownTotal_ = -1, shownSeconds_ = -1, shownWave_ = -1;
    std::string scratch_;
};

} // namespace strat
