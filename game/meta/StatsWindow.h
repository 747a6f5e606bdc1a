#pragma once
// The stats window: the three upgrade tracks (health, speed, damage) with their values and
// bars, the free points, and a button per track that spends one. Its attention mark (on the
// HUD button that opens the window) shows while points are free.
//
// The component stays live all level (the panel it opens is a child), so the mark follows the
// points while the window is closed. It listens to the current leveling record while enabled,
// moves to a new one when a load or reset installs it, and removes each listener from the
// record it was added to.
#include "engine/core/World.h"
#include "game/meta/LevelingData.h"

namespace strat {

class UiText;
class UiButton;
class UiSlider;

class StatsWindow : public Component {
public:
    Ref<UiText> hpValue;
    Ref<UiText> spdValue;
    Ref<UiText> dmgValue;
    Ref<UiText> pointsValue;
    Ref<UiButton> HpButton;  // wired to UpgradeHp in content
    Ref<UiButton> SpdButton; // wired to UpgradeSpd
    Ref<UiButton> DmgButton; // wired to UpgradeDmg
    Ref<UiSlider> HpLevelProgressFill;
    Ref<UiSlider> SpdLevelProgressFill;
    Ref<UiSlider> DmgLevelProgressFill;
    Ref<SceneObject> attentionMark; // may be empty
    Ref<SceneObject> Window;        // the panel Open shows and Close hides; may be empty

    // The window made last (in the running world, or the given one); empty once it is gone.
    static StatsWindow* Instance();
    static StatsWindow* Instance(World& world);

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

    void UpgradeHp();
    void UpgradeSpd();
    void UpgradeDmg();
    void PointGained();
    void PointSpent();
    void SetAttentionMark(bool val);
    void UpdateVisual();

    void Open();
    void Close();

private:
    void Follow();
    LevelingData& Record() const;
    void SetButtonsInteractable(bool on);
    void UpdateBars();

    LevelingListener pointGained_;
    LevelingListener pointSpent_;
    Event<>::Id replaced_ = 0;
};

} // namespace strat
