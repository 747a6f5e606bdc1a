#pragma once
// The level's HUD owner, one per level scene: the wave banner (countdowns and wave numbers)
// with its show and hide animation, the pick-up and place buttons, the progress slider, the win
// and fail screens, and the zoom of the level's camera rig.
//
// The level is left once per win and once per fail screen: a second press of Next (or the
// timed change of the win sequence in the same frame) before the load starts would record the
// next, unplayed level as completed too.
#include "engine/core/World.h"

namespace strat {

class Animator;
class CameraRig;
class IPickCandidate;
class IPickupPanel;
class Strat_FailScreen;
class Strat_UIConditionSlider;
class UiButton;
class UiText;

class Strat_LevelManager : public Component {
public:
    bool Debug = false; // debugging aids of the level (gold cheat, spawn key)
    Ref<UiButton> PickupButton;
    Ref<UiButton> PlaceButton;
    Ref<CameraRig> ViewCamera; // may be empty: no zoom
    Ref<IPickupPanel> PickUpUI;
    Ref<UiText> waveNumText;
    Ref<Animator> waveNumAnim; // bool "hide" hides the banner, false shows it
    Ref<Strat_UIConditionSlider> conditionSlider;
    Ref<SceneObject> WinScreen; // activated to show the win screen
    Ref<Strat_FailScreen> FailScreen;
    bool DisablePlacing = false; // set while the level is being won; pay zones read it

    RoutineId wave_num_routine = 0; // the running banner hide, 0 when none
    float cfov = 60, cofov = 5;
    float trgFOV = 60, trgOrtoFOV = 5;
    float baseFov = 60, baseOrtoFov = 5;

    // The level's manager (of the current world, or the given one); null without one.
    static Strat_LevelManager* Instance();
    static Strat_LevelManager* Instance(World& world);

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;
    void OnDestroyed() override;

    // The banner: SetText for countdowns (silent), ShowWaveNum for wave numbers (with the
    // wave-start sound), HideWaveNum hides it two real seconds later. Any text set after a
    // hide shows the banner again.
    void SetText(const std::string& str);
    void ShowWaveNum(const std::string& str);
    void HideWaveNum();
    Routine HideWaveNumCor();
    bool bannerHidden() const { return bannerHidden_; }

    void KickFOV(float f);
    void ResetFOV();

    // The win screen's Next button.
    void WinScreenClickNext();
    // Records the win and opens the next level, once per level: the carried units, then the
    // finished level, then the load. Later calls do nothing. The win sequence calls it too.
    void FinishLevelAndAdvance();
    bool advanced() const { return advanced_; }

    // The fail sequence's end, called by the character two seconds after its death: the world
    // freezes and the fail screen shows.
    void ShowFailScreen();

    void PickupClick();
    void PlaceClick();
    IPickCandidate* LastPickable() const;
    void LastPickable(IPickCandidate* candidate);

private:
    void StopHide();
    Ref<IPickCandidate> last_pickable; // the candidate in reach
    Event<>::Id pickupHandler_ = 0, placeHandler_ = 0;
    bool bannerHidden_ = false;
    bool advanced_ = false;
};

} // namespace strat
