/*
 * Shows the current leveling record and passes the player's upgrade clicks to it. Data runs in a
 * circle: a button handler asks the record to raise a track, and the widgets are redrawn only when
 * the record's events reach PointGained or PointSpent. Follow ties the window to whichever record
 * is current and redraws everything, both on enabling and whenever the record is replaced. Widget
 * references are tested before use, so a layout may leave some out.
 */
#include "game/meta/StatsWindow.h"

#include "engine/core/Action.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/core/Extensions.h"
#include "game/core/SoundsManager.h"
#include "game/meta/MetaServices.h"

#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(StatsWindow)
STRAT_REGISTER_ACTION(StatsWindow, UpgradeHp)
STRAT_REGISTER_ACTION(StatsWindow, UpgradeSpd)
STRAT_REGISTER_ACTION(StatsWindow, UpgradeDmg)
STRAT_REGISTER_ACTION(StatsWindow, Open)
STRAT_REGISTER_ACTION(StatsWindow, Close)

void StatsWindow::Reflect(Reflector& r) {
    r("hpValue", hpValue)("spdValue", spdValue)("dmgValue", dmgValue)("pointsValue", pointsValue);
    r("HpButton", HpButton)("SpdButton", SpdButton)("DmgButton", DmgButton);
    r("HpLevelProgressFill", HpLevelProgressFill)("SpdLevelProgressFill", SpdLevelProgressFill);
    r("DmgLevelProgressFill", DmgLevelProgressFill)("attentionMark", attentionMark)("Window", Window);
}

StatsWindow* StatsWindow::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

StatsWindow* StatsWindow::Instance(World& w) { return MetaServices::Of(w).statsWindow.get(); }

void StatsWindow::OnCreate() { MetaServices::Of(world()).statsWindow = this; }

// Looked up on each call and not kept, so clicks and redraws after a load or reset work on the new
// record, not the one it replaced.
LevelingData& StatsWindow::Record() const { return LevelingData::CurrentLevelingData(world()); }

// Subscribing here rather than in a start routine: a routine stops when the object is
// deactivated, and one cut short would leave the window deaf for good.
void StatsWindow::OnEnabled() {
    replaced_ = MetaServices::Of(world()).levelingReplaced.Add([this] { Follow(); });
    // Points may have changed, or the record been replaced, while nothing was subscribed, so
    // enabling always rebinds and redraws in full.
    Follow();
}

void StatsWindow::OnDisabled() {
    MetaServices::Of(world()).levelingReplaced.Remove(replaced_);
    replaced_ = 0;
    pointGained_.Remove();
    pointSpent_.Remove();
}

// Listens to the current record and shows it.
void StatsWindow::Follow() {
    pointGained_ = LevelingData::Listen(world(), &LevelingData::OnPointGained, [this] { PointGained(); });
    pointSpent_ = LevelingData::Listen(world(), &LevelingData::OnPointSpent, [this] { PointSpent(); });
    const bool free = Record().PointsFree > 0;
    SetAttentionMark(free);
    UpdateBars();
    SetButtonsInteractable(free);
    UpdateVisual();
}

// Redraws nothing itself: the new numbers appear through PointSpent, once the record reports the
// spending.
void StatsWindow::UpgradeHp() {
    SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true);
    Record().LevelHealth();
}

void StatsWindow::UpgradeSpd() {
    SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true);
    Record().LevelSpeed();
}

void StatsWindow::UpgradeDmg() {
    SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true);
    Record().LevelDPS();
}

// A point has just arrived, so the mark and buttons go on without reading the count. The points
// label is refreshed inside SetAttentionMark, and the bars are left as they are.
void StatsWindow::PointGained() {
    SetAttentionMark(true);
    SetButtonsInteractable(true);
}

// Runs after each spent point. With PointsFree at 1 the mark and buttons stay on; at 0 both go
// off, and the buttons stay off until PointGained or Follow enables them.
void StatsWindow::PointSpent() {
    const bool free = Record().PointsFree > 0;
    SetAttentionMark(free);
    UpdateVisual();
    if (!free) SetButtonsInteractable(false);
    UpdateBars();
}

// Also rewrites the value texts, even when there is no mark to switch.
void StatsWindow::SetAttentionMark(bool val) {
    if (attentionMark) attentionMark->SetActive(val);
    UpdateVisual();
}

void StatsWindow::UpdateVisual() {
    const LevelingData& r = Record();
    if (hpValue) hpValue->SetText(Extensions::ToIntString(r.GetHealt()));
    if (spdValue) spdValue->SetText(Extensions::ToX10String(r.GetSpeed()));
    if (dmgValue) dmgValue->SetText(Extensions::ToX10String(r.GetDPS()));
    if (pointsValue) pointsValue->SetText(std::to_string(r.PointsFree));
}

void StatsWindow::Open() {
    if (Window) Window->SetActive(true);
}

void StatsWindow::Close() {
    if (Window) Window->SetActive(false);
}

void StatsWindow::SetButtonsInteractable(bool on) {
    // The braces hold copies of the three Refs, but each copy refers to the same button, so the
    // write reaches the real one.
    for (const Ref<UiButton>& b : {HpButton, SpdButton, DmgButton})
        if (b) b->Interactable = on;
}

void StatsWindow::UpdateBars() {
    const LevelingData& r = Record();
    if (HpLevelProgressFill) HpLevelProgressFill->SetValue(r.TrackProgress(r.HealthLevel));
    if (SpdLevelProgressFill) SpdLevelProgressFill->SetValue(r.TrackProgress(r.SpeedLevel));
    if (DmgLevelProgressFill) DmgLevelProgressFill->SetValue(r.TrackProgress(r.DPSLevel));
}

} // namespace strat
