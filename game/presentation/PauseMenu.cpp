/*
 * Swaps the world's time scale between 0 and the value found on opening, and copies the saved
 * volume to the sound manager and the label. The open_ flag guards both directions, so a repeated
 * Open can't store 0 as the scale to give back.
 */
#include "game/presentation/PauseMenu.h"

#include "engine/core/Action.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "game/meta/PlayerData.h"

namespace strat {

STRAT_REGISTER_COMPONENT(PauseMenu)
STRAT_REGISTER_ACTION(PauseMenu, Resume)
STRAT_REGISTER_ACTION(PauseMenu, ToggleSound)
STRAT_REGISTER_ACTION(PauseMenu, Quit)

void PauseMenu::Reflect(Reflector& r) { r("Menu", Menu)("SoundLabel", SoundLabel)("OpenKey", OpenKey); }

// The template is looked up only after HasTemplate confirms it, so a missing one ends in the
// warning and null.
PauseMenu* PauseMenu::Create(World& world) {
    SceneObject* t = world.content().HasTemplate(kTemplate) ? world.Template(kTemplate) : nullptr;
    if (!t) {
        log::Warning("no pause menu: the template \"{}\" is missing", kTemplate);
        return nullptr;
    }
    SceneObject* copy = world.Instantiate(*t);
    if (!copy) return nullptr;
    world.KeepAcrossLoads(copy);
    return copy->GetComponent<PauseMenu>();
}

void PauseMenu::OnStart() {
    if (Menu) Menu->SetActive(false);
    ApplySound();
    // A level brings its own sound manager with the designer's volume: the saved choice wins.
    sceneLoadedHandler_ = world().sceneLoaded.Add([this](const std::string&) { ApplySound(); });
}

// The handler captures this, so it must leave the world's event before the object goes. A menu
// destroyed while open also hands back the time scale, or the game would stay frozen.
void PauseMenu::OnDestroyed() {
    if (sceneLoadedHandler_) world().sceneLoaded.Remove(sceneLoadedHandler_);
    sceneLoadedHandler_ = 0;
    if (open_) world().SetTimeScale(timeScaleBefore_);
}

void PauseMenu::OnTick() {
    if (!world().input().KeyDown(OpenKey)) return;
    if (open_)
        Resume();
    else
        Open();
}

void PauseMenu::Open() {
    if (open_) return;
    open_ = true;
    // The fail screen may have frozen the game already: resuming gives back what was there.
    timeScaleBefore_ = world().time().timeScale;
    world().SetTimeScale(0);
    if (Menu) Menu->SetActive(true);
    ApplySound();
}

void PauseMenu::Resume() {
    if (!open_) return;
    open_ = false;
    world().SetTimeScale(timeScaleBefore_);
    if (Menu) Menu->SetActive(false);
}

// Any volume above 0 counts as on: 0.4 becomes 0, and the next toggle gives 1, not 0.4.
void PauseMenu::ToggleSound() {
    PlayerData* d = PlayerData::CurrentData();
    d->SoundVol = d->SoundVol > 0 ? 0.0f : 1.0f;
    d->SaveData();
    ApplySound();
}

void PauseMenu::Quit() { world().app().Quit(); }

// Without a sound manager the label still follows the saved value.
void PauseMenu::ApplySound() {
    const float vol = PlayerData::CurrentData()->SoundVol;
    if (SoundsManager* m = SoundsManager::Instance()) m->SoundVol = vol;
    if (SoundLabel) SoundLabel->SetText(vol > 0 ? kSoundOn : kSoundOff);
}

} // namespace strat
