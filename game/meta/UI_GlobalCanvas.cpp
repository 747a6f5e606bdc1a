/*
 * Gives each world one reachable canvas, cached in MetaServices, and runs the consent step that
 * stands before the first level. At start the canvas opens the consent window unless agreement is
 * on record; AgreeClick stores the agreement and then has the loader open the current level. The
 * canvas also displays the reason when a level cannot be opened.
 */
#include "game/meta/UI_GlobalCanvas.h"

#include "engine/core/Action.h"
#include "engine/platform/App.h"
#include "engine/ui/UiText.h"
#include "game/core/SoundsManager.h"
#include "game/meta/MetaServices.h"
#include "game/meta/PlayerData.h"
#include "game/meta/ScenesLoader.h"

namespace strat {

STRAT_REGISTER_COMPONENT(UI_GlobalCanvas)
STRAT_REGISTER_ACTION(UI_GlobalCanvas, HideLoadFailed)
STRAT_REGISTER_COMPONENT(PrivacyWindow)
STRAT_REGISTER_ACTION(PrivacyWindow, AgreeClick)
STRAT_REGISTER_COMPONENT(PrivacyPolicy)
STRAT_REGISTER_ACTION(PrivacyPolicy, OnPrivacyPolicy)
STRAT_REGISTER_ACTION(PrivacyPolicy, OnTermsOfUse)
STRAT_REGISTER_ACTION(PrivacyPolicy, OnAgreePrivacyPolicy)
STRAT_REGISTER_ACTION(PrivacyPolicy, CloseWindow)

UI_GlobalCanvas* UI_GlobalCanvas::Instance() {
    World* w = World::Current();
    return w ? Instance(*w) : nullptr;
}

// Searches the world only when the cached reference is empty. A failed search leaves it empty, so
// the next call searches again, and callers must expect null.
UI_GlobalCanvas* UI_GlobalCanvas::Instance(World& w) {
    Ref<UI_GlobalCanvas>& cached = MetaServices::Of(w).globalCanvas;
    if (UI_GlobalCanvas* c = cached.get()) return c;
    cached = w.FindComponent<UI_GlobalCanvas>();
    return cached.get();
}

void UI_GlobalCanvas::OnStart() {
    // Replaces whatever was cached, so the canvas that started last is the one returned.
    MetaServices::Of(world()).globalCanvas = this;
    // Anything but an explicit 1 asks again: the loader opens no level without it.
    if (PlayerData::CurrentData(world())->PrivacyAgreed != 1 && PrivacyAgreement)
        PrivacyAgreement->SetActive(true);
}

void UI_GlobalCanvas::ShowLoadFailed(const std::string& text) {
    SceneObject* panel = LoadFailedMessage.get();
    if (!panel) return;
    // The reason is written before the panel is switched on, so an earlier message is not shown
    // again.
    if (UiText* label = panel->GetComponentInChildren<UiText>(true)) label->Text = text;
    panel->SetActive(true);
}

void UI_GlobalCanvas::HideLoadFailed() {
    if (SceneObject* panel = LoadFailedMessage.get()) panel->SetActive(false);
}

void PrivacyWindow::AgreeClick() {
    SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true);
    PlayerData* d = PlayerData::CurrentData(world());
    // Set and saved before the loader is called below, because the loader checks this flag.
    d->PrivacyAgreed = 1;
    d->SaveData();
    object().SetActive(false);
    if (ScenesLoader* loader = MetaServices::Of(world()).scenesLoader)
        loader->LoadLevel(loader->CurrentMission(), loader->CurrentLevel());
}

void PrivacyPolicy::OnPrivacyPolicy() { world().app().OpenLink(privacy_policy_url); }
void PrivacyPolicy::OnTermsOfUse() { world().app().OpenLink(terms_of_use_url); }
// Only hides this object; the agreement itself is recorded in PrivacyWindow::AgreeClick.
void PrivacyPolicy::OnAgreePrivacyPolicy() { object().SetActive(false); }
// Quits the application instead of hiding the window.
void PrivacyPolicy::CloseWindow() { world().app().Quit(); }

} // namespace strat
