/*
 * Runs the level's HUD from two sides: outside callers set banner texts, zoom targets and the
 * pick-up candidate, and the tick turns that state into visible buttons and a moving camera.
 * OnStart has to run first, since it wires the buttons and reads the zoom that ResetFOV returns
 * to. The banner's state is its object's active flag plus bannerHidden_, and every banner call
 * first stops a pending hide. Leaving the level goes through one latch, advanced_, whichever
 * caller comes first.
 */
#include "game/level/Strat_LevelManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Action.h"
#include "engine/core/Math.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "game/level/ILevelCharacter.h"
#include "game/level/ILevelCheckpoint.h"
#include "game/level/IPickCandidate.h"
#include "game/level/IPickupPanel.h"
#include "game/level/LevelLinks.h"
#include "game/level/Strat_FailScreen.h"
#include "game/level/Strat_UIConditionSlider.h"
#include "game/meta/MetaServices.h"
#include "game/meta/ScenesLoader.h"
#include "game/player/Strat_Player.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_LevelManager)
STRAT_REGISTER_ACTION(Strat_LevelManager, WinScreenClickNext)
STRAT_REGISTER_ACTION(Strat_LevelManager, PickupClick)
STRAT_REGISTER_ACTION(Strat_LevelManager, PlaceClick)

void Strat_LevelManager::Reflect(Reflector& r) {
    r("Debug", Debug)("PickupButton", PickupButton)("PlaceButton", PlaceButton)("ViewCamera", ViewCamera);
    r("PickUpUI", PickUpUI)("waveNumText", waveNumText)("waveNumAnim", waveNumAnim);
    r("conditionSlider", conditionSlider)("WinScreen", WinScreen)("FailScreen", FailScreen);
    r("DisablePlacing", DisablePlacing);
}

Strat_LevelManager* Strat_LevelManager::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

Strat_LevelManager* Strat_LevelManager::Instance(World& world) {
    return LevelLinks::Of(world).levelManager();
}

void Strat_LevelManager::OnStart() {
    // The character's death ends here; held by handle, so a manager that is gone shows nothing.
    Strat_Player::LinksOf(world()).showFailScreen = [self = Ref<Strat_LevelManager>(this)] {
        if (Strat_LevelManager* m = self.get()) m->ShowFailScreen();
    };
    if (UiButton* b = PickupButton.get()) {
        // Handlers already on the button are dropped, so one click runs PickupClick once. The
        // lambda holds a plain this, which is why OnDestroyed must remove it.
        b->onClick.Clear();
        pickupHandler_ = b->onClick.Add([this] { PickupClick(); });
    }
    if (UiButton* b = PlaceButton.get()) {
        b->onClick.Clear();
        placeHandler_ = b->onClick.Add([this] { PlaceClick(); });
    }
    if (const CameraRig* rig = ViewCamera.get()) {
        // Current, target and base zoom all start at the rig's own values, so the camera stays
        // still until KickFOV changes the targets.
        cfov = trgFOV = baseFov = rig->FieldOfView;
        cofov = trgOrtoFOV = baseOrtoFov = rig->OrthographicSize;
    }
}

void Strat_LevelManager::OnDestroyed() {
    if (UiButton* b = PickupButton.get()) b->onClick.Remove(pickupHandler_);
    if (UiButton* b = PlaceButton.get()) b->onClick.Remove(placeHandler_);
}

void Strat_LevelManager::OnTick() {
    ILevelCharacter* character = LevelLinks::Of(world()).character();
    if (!character || !character->InVehicle()) {
        if (PlaceButton) PlaceButton->object().SetActive(false);
        // On foot the pick-up button follows the candidate: it shows only while LastPickable
        // returns one.
        if (PickupButton) PickupButton->object().SetActive(LastPickable() != nullptr);
    } else {
        // The place button is the only way out of a vehicle.
        if (PickupButton) PickupButton->object().SetActive(false);
        if (PlaceButton) PlaceButton->object().SetActive(true);
    }

    if (CameraRig* rig = ViewCamera.get()) {
        const float dt = world().time().deltaTime;
        // The view angle moves at most 20 units a second and the orthographic size at most 5, so
        // going from 60 to 50 takes half a second.
        cfov = math::MoveTowards(cfov, trgFOV, 20 * dt);
        cofov = math::MoveTowards(cofov, trgOrtoFOV, 5 * dt);
        rig->OrthographicSize = cofov;
        rig->FieldOfView = cfov;
    }
}

// Stops the hide still waiting, if there is one. The id goes back to 0 here and at the routine's
// own end, so a finished routine is not stopped by a stale id.
void Strat_LevelManager::StopHide() {
    if (wave_num_routine) StopRoutine(wave_num_routine);
    wave_num_routine = 0;
}

// A hide only animates the banner away (its object stays active), so a text set afterwards must
// show it again, or the countdown would change a banner nobody sees.
void Strat_LevelManager::SetText(const std::string& str) {
    StopHide();
    if (UiText* text = waveNumText.get()) {
        if (!text->object().activeSelf() || bannerHidden_) {
            if (Animator* a = waveNumAnim.get()) a->SetBool("hide", false);
            text->object().SetActive(true);
        }
        // The countdown calls this on every tick, but its text changes once a second; equal text
        // is not set again.
        if (text->Text != str) text->SetText(str);
    }
    bannerHidden_ = false;
}

void Strat_LevelManager::ShowWaveNum(const std::string& str) {
    UiText* text = waveNumText.get();
    // The same text already on screen neither restarts the animation nor plays the sound a second
    // time.
    if (text && text->Text == str && text->object().activeSelf() && !bannerHidden_) return;
    StopHide();
    if (text) {
        text->object().SetActive(false); // the show animation starts over
        text->SetText(str);
        if (Animator* a = waveNumAnim.get()) a->SetBool("hide", false);
        text->object().SetActive(true);
    }
    bannerHidden_ = false;
    SoundsManager::CreateSoundOnCamera("fx:waveStart", 1, true);
}

void Strat_LevelManager::HideWaveNum() {
    StopHide();
    wave_num_routine = StartRoutine(HideWaveNumCor());
}

Routine Strat_LevelManager::HideWaveNumCor() {
    if (Animator* a = waveNumAnim.get()) a->SetBool("hide", true);
    // Set as the animation starts, not after the wait, so a text arriving within the two seconds
    // already knows it must show the banner again.
    bannerHidden_ = true;
    co_await WaitRealSeconds{2};
    wave_num_routine = 0;
}

// Changes only the targets; OnTick moves the camera there over the next frames.
void Strat_LevelManager::KickFOV(float f) {
    trgFOV = f;
    trgOrtoFOV = f;
}

void Strat_LevelManager::ResetFOV() {
    trgFOV = baseFov;
    trgOrtoFOV = baseOrtoFov;
}

void Strat_LevelManager::WinScreenClickNext() {
    // Checked here as well as in FinishLevelAndAdvance, so a repeated press makes no click sound.
    if (advanced_) return;
    SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true);
    FinishLevelAndAdvance();
}

void Strat_LevelManager::FinishLevelAndAdvance() {
    if (advanced_) return;
    // Set before the calls below, so a call made while they run returns at once.
    advanced_ = true;
    if (ILevelCheckpoint* checkpoint = LevelLinks::Of(world()).checkpoint()) checkpoint->SaveBoxedSoldiers();
    if (ScenesLoader* loader = MetaServices::Of(world()).scenesLoader) {
        // The finish is registered before NextScene, while the level just won is still the current
        // one.
        loader->RegisterFinishScene();
        loader->NextScene();
    }
}

void Strat_LevelManager::ShowFailScreen() {
    // The world freezes even when no fail screen is set. Nothing in this class sets the time scale
    // back.
    world().SetTimeScale(0);
    if (FailScreen) FailScreen->object().SetActive(true);
}

void Strat_LevelManager::PickupClick() {
    if (IPickCandidate* candidate = LastPickable()) {
        candidate->Pickup();
        SoundsManager::CreateSoundOnCamera("fx:raise", 1, true);
    }
}

void Strat_LevelManager::PlaceClick() {
    ILevelCharacter* character = LevelLinks::Of(world()).character();
    // The sound plays only when the character reports that something was really put down.
    if (character && character->PlaceCurrentPicked()) SoundsManager::CreateSoundOnCamera("fx:lower", 1, true);
}

IPickCandidate* Strat_LevelManager::LastPickable() const { return last_pickable.get(); }

void Strat_LevelManager::LastPickable(IPickCandidate* candidate) {
    // The old highlight goes off before the new one comes on, so passing the same candidate again
    // leaves it lit. Null just clears the choice.
    if (IPickCandidate* old = last_pickable.get()) old->SetHighlighted(false);
    last_pickable = candidate;
    if (candidate) candidate->SetHighlighted(true);
}

} // namespace strat
