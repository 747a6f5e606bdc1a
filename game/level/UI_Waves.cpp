/*
 * Polls the level's wave system on each tick and fills one of two panels: kills during a wave, a
 * countdown between waves. The bars are set on each of those ticks, while a text is rebuilt in the
 * shared scratch_ buffer only when its number differs from the one remembered in the shown fields.
 * The wave number follows after either branch, but is left as it was when there is no wave system.
 */
#include "game/level/UI_Waves.h"

#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/level/IWaveProgress.h"
#include "game/level/LevelLinks.h"

#include <algorithm>
#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(UI_Waves)

void UI_Waves::Reflect(Reflector& r) {
    r("Prep", Prep)("WaveActive", WaveActive)("WvNum", WvNum)("AliveNum", AliveNum)("TimerText", TimerText);
    r("KillsSlider", KillsSlider)("TimerSlider", TimerSlider)("KillsImg", KillsImg)("TimerImg", TimerImg);
}

void UI_Waves::ShowPanels(bool wave) {
    if (Prep) Prep->SetActive(!wave);
    if (WaveActive) WaveActive->SetActive(wave);
}

namespace {
// 0 where the ratio has no meaning (an empty wave, no downtime), never NaN or infinite.
float Ratio(float part, float whole) {
    // The negated comparison refuses a NaN whole together with zero and negative ones.
    if (!(whole > 0)) return 0;
    const float r = part / whole;
    return std::isfinite(r) ? r : 0;
}

// The smallest integer not below the time left, held in int range.
int CeilSeconds(float t) {
    // NaN compares false with both bounds, so clamp would let it through, and converting it to int
    // is undefined.
    if (t != t) return 0;
    return int(std::ceil(std::clamp(t, -2e9f, 2e9f)));
}
} // namespace

void UI_Waves::OnTick() {
    const IWaveProgress* waves = LevelLinks::Of(world()).waves();
    if (!waves) {
        ShowPanels(false);
        return;
    }
    if (waves->IsWaveInProgress()) {
        ShowPanels(true);
        const int total = waves->WaveMemberCount();
        const int alive = waves->WaveMembersAlive();
        // The total is compared too: going from 3 of 10 to 3 of 12 leaves the kills unchanged but
        // needs a new text.
        if (AliveNum && (total - alive != shownKills_ || total != shownTotal_)) {
            shownKills_ = total - alive;
            shownTotal_ = total;
            scratch_ = "KILLS ";
            scratch_ += std::to_string(shownKills_);
            scratch_ += " / ";
            scratch_ += std::to_string(total);
            AliveNum->SetText(scratch_);
        }
        // This is the share still alive, so the bar empties as kills rise: 4 alive of 10 reads
        // KILLS 6 / 10 and gives 0.4.
        const float ratio = Ratio(float(alive), float(total));
        if (KillsSlider) KillsSlider->Value = ratio;
        if (KillsImg) KillsImg->FillAmount = ratio;
    } else {
        ShowPanels(false);
        const float tmr = waves->TimeToWave();
        const int seconds = CeilSeconds(tmr);
        if (TimerText && seconds != shownSeconds_) {
            shownSeconds_ = seconds;
            scratch_ = std::to_string(seconds);
            scratch_ += " sec";
            TimerText->SetText(scratch_);
        }
        const float ratio = Ratio(tmr, waves->Downtime());
        if (TimerSlider) TimerSlider->Value = ratio;
        if (TimerImg) TimerImg->FillAmount = ratio;
    }
    const int wave = waves->WaveIndex();
    if (WvNum && wave != shownWave_) {
        shownWave_ = wave;
        scratch_ = "Wave ";
        // Widened before adding 1, so the largest int can't overflow; index 0 reads Wave 1.
        scratch_ += std::to_string(static_cast<long long>(wave) + 1);
        WvNum->SetText(scratch_);
    }
}

} // namespace strat
